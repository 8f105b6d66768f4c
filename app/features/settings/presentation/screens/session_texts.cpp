#include "session_texts.h"

#include <QLocale>
#include <QRegularExpression>

namespace olvex::session_texts {

namespace {

QString firstGroup(const QString &text)
{
    static const QRegularExpression group(QStringLiteral("\\(([^)]+)\\)"));
    const QRegularExpressionMatch match = group.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

DeviceInfo parseDeviceName(const QString &name)
{
    struct Rule {
        QString needle;
        bool lowerCase;
        QString platform;
        QString icon;
    };
    static const QList<Rule> rules {
        { QStringLiteral("macOS"), false, QStringLiteral("macOS"), QStringLiteral("laptop_mac") },
        { QStringLiteral("iOS"), false, QStringLiteral("iOS"), QStringLiteral("phone_iphone") },
        { QStringLiteral("Android"), false, QStringLiteral("Android"), QStringLiteral("phone_android") },
        { QStringLiteral("Windows"), false, QStringLiteral("Windows"), QStringLiteral("desktop_windows") },
        { QStringLiteral("Linux"), false, QStringLiteral("Linux"), QStringLiteral("computer") },
        { QStringLiteral("web"), true, QStringLiteral("Web Browser"), QStringLiteral("language") },
        { QStringLiteral("browser"), true, QStringLiteral("Web Browser"), QStringLiteral("language") },
    };
    DeviceInfo info { QStringLiteral("devices"), QStringLiteral("Unknown"), {} };
    const QString lower = name.toLower();
    for (const Rule &rule : rules) {
        if ((rule.lowerCase ? lower : name).contains(rule.needle)) {
            info.platform = rule.platform;
            info.icon = rule.icon;
            break;
        }
    }

    const QString group = firstGroup(name);
    info.deviceName = group.isEmpty() ? name : group;
    // Our own clients name the app first, "Olvex ... - System (Computer)": the computer is what counts.
    if (info.deviceName.contains(QLatin1String("KRB")) || info.deviceName.contains(QLatin1String("Olvex"))) {
        const QStringList pieces = name.split(QStringLiteral(" - "));
        if (pieces.size() > 1) {
            const QString rest = firstGroup(pieces.mid(1).join(QStringLiteral(" - ")));
            if (!rest.isEmpty())
                info.deviceName = rest;
        }
    }
    return info;
}

QString formatDate(const QDateTime &time, const QDateTime &now)
{
    const qint64 seconds = time.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("Just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral("h ago");
    if (seconds < 7 * 86400)
        return QString::number(seconds / 86400) + QStringLiteral("d ago");
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.date(), QStringLiteral("MMM d"));
}

} // namespace olvex::session_texts
