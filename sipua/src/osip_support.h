#pragma once

#include "sip_message.h"

#include <osipparser2/osip_message.h>

#include <QString>

// Between osip's C structures and strings and ours, for the files of SipMessage and its header values.
namespace olvex::sipua {

// Sets up osip's global parser tables once, before the first message or header value is read.
void ensureOsipReady();
QString fromOsip(const char *text);
// Frees the string that osip printed.
QString takeOsip(char *text);
// A copy for osip to own: it is freed with the structure it is set in.
char *toOsip(const QString &text);
// A quoted string's content with its escapes removed; other text trimmed and as it is.
QString unquote(const QString &text);
SipParams genericParams(osip_list_t *list);
NameAddr toNameAddr(const osip_from_t *from);

template <class T> void freeList(osip_list_t *list, void (*release)(T *))
{
    osip_list_special_free(list, reinterpret_cast<void (*)(void *)>(release));
}

} // namespace olvex::sipua
