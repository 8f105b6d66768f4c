#include "osip_support.h"

#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

#include <mutex>

namespace olvex::sipua {

void ensureOsipReady()
{
    // The parser tables are global; osip's own traces would duplicate our log line for a bad message.
    static std::once_flag once;
    std::call_once(once, [] {
        osip_trace_initialize_func(
            TRACE_LEVEL0, [](const char *, int, osip_trace_level_t, const char *, va_list) {});
        for (int level = TRACE_LEVEL0; level < END_TRACE_LEVEL; ++level)
            osip_trace_disable_level(static_cast<osip_trace_level_t>(level));
        parser_init();
    });
}

QString fromOsip(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString takeOsip(char *text)
{
    QString result = fromOsip(text);
    osip_free(text);
    return result;
}

char *toOsip(const QString &text)
{
    return osip_strdup(text.toUtf8().constData());
}

QString unquote(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('"')) || !t.endsWith(QLatin1Char('"')))
        return t;
    QString result;
    for (qsizetype i = 1; i < t.size() - 1; ++i) {
        if (t[i] == QLatin1Char('\\') && i + 1 < t.size() - 1)
            ++i;
        result.append(t[i]);
    }
    return result;
}

SipParams genericParams(osip_list_t *list)
{
    SipParams params;
    for (int i = 0; i < osip_list_size(list); ++i) {
        auto *param = static_cast<osip_generic_param_t *>(osip_list_get(list, i));
        params.append({ fromOsip(param->gname), fromOsip(param->gvalue) });
    }
    return params;
}

NameAddr toNameAddr(const osip_from_t *from)
{
    NameAddr result;
    result.displayName = unquote(fromOsip(from->displayname));
    if (from->url) {
        char *uri = nullptr;
        if (osip_uri_to_str(from->url, &uri) == OSIP_SUCCESS)
            result.uri = takeOsip(uri);
    }
    result.params = genericParams(const_cast<osip_list_t *>(&from->gen_params));
    return result;
}

} // namespace olvex::sipua
