/*
 * Turns webrtcbin's statistics reports into W3C-style ones in two passes. The first drops inbound
 * streams without packets, renames the keys, adjusts type and mime values and notes the media kind
 * of each codec under its id. The second fills in the kind of RTP reports from those notes; it has
 * to run afterwards, since a codec report may come later in the list than the RTP report that
 * refers to it.
 */
#include "w3c_stats.h"

#include <QHash>

namespace olvex::webrtc {

namespace {

QString camelCase(const QString &kebab)
{
    QString out;
    out.reserve(kebab.size());
    bool upper = false;
    for (QChar c : kebab) {
        if (c == QLatin1Char('-')) {
            upper = true;
            continue;
        }
        out.append(upper ? c.toUpper() : c);
        upper = false;
    }
    return out;
}

QString normalisedMimeType(const QString &mime)
{
    // Lowers just the part after the slash, as in "audio/OPUS" to "audio/opus"; a mime type that
    // does not start with "audio/" comes back unchanged.
    const qsizetype slash = mime.indexOf(QLatin1Char('/'));
    if (slash < 0 || !mime.startsWith(QLatin1String("audio/")))
        return mime;
    return mime.left(slash + 1) + mime.mid(slash + 1).toLower();
}

bool isRtpType(const QString &type)
{
    // Matches inbound-rtp and outbound-rtp as well as their "remote-" forms.
    return type.endsWith(QLatin1String("-rtp"));
}

// A stream is received from its first packet on. webrtcbin also reports a far source it knows only
// from RTCP; read last, that empty one made a call with audio flowing look silent.
bool receivesNothing(const QVariantMap &gst)
{
    return gst.value(QStringLiteral("type")) == QLatin1String("inbound-rtp")
        && gst.value(QStringLiteral("packets-received")).toULongLong() == 0;
}

} // namespace

QList<QVariantMap> toW3cStats(const QList<QVariantMap> &gstReports)
{
    QList<QVariantMap> out;
    QHash<QString, QString> kindOfCodec;
    for (const QVariantMap &gst : gstReports) {
        // Tested on the raw report, as the check reads the kebab-case key; a missing count reads
        // as 0.
        if (receivesNothing(gst))
            continue;
        QVariantMap w3c;
        // Only the keys are renamed, so the type values compared below are still in kebab case.
        for (auto it = gst.cbegin(); it != gst.cend(); ++it)
            w3c.insert(camelCase(it.key()), it.value());
        QString type = w3c.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("local-candidate"))
            type = QStringLiteral("remote-candidate");
        else if (type == QLatin1String("remote-candidate"))
            type = QStringLiteral("local-candidate");
        w3c.insert(QStringLiteral("type"), type);
        if (type == QLatin1String("codec")) {
            const QString mime = normalisedMimeType(w3c.value(QStringLiteral("mimeType")).toString());
            w3c.insert(QStringLiteral("mimeType"), mime);
            kindOfCodec.insert(
                w3c.value(QStringLiteral("id")).toString(), mime.section(QLatin1Char('/'), 0, 0));
        }
        out.append(w3c);
    }
    for (QVariantMap &report : out) {
        // A kind that the report already carries is kept.
        if (!isRtpType(report.value(QStringLiteral("type")).toString())
            || report.contains(QStringLiteral("kind")))
            continue;
        // Reports without a codec belong to the one audio stream this endpoint negotiates.
        const QString kind = kindOfCodec.value(report.value(QStringLiteral("codecId")).toString());
        report.insert(QStringLiteral("kind"), kind.isEmpty() ? QStringLiteral("audio") : kind);
    }
    return out;
}

} // namespace olvex::webrtc
