#pragma once

#include <QByteArray>
#include <QList>

// Every message of the SIP torture test set (RFC 4475), with CRLF line ends and its bytes exactly as there
// (binary parts included).
namespace rfc4475 {

struct Message {
    const char *name; // the name the RFC files it under: "wsinv", "intmeth", ...
    QByteArray bytes;
};

const QList<Message> &all();
// One of all() by name; empty when there is none.
QByteArray message(const char *name);
// The text with each LF made CRLF.
QByteArray crlf(const char *text);

} // namespace rfc4475
