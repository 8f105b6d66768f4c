#include "workspace_layout.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace olvex {

namespace {

std::optional<qint64> integer(const QString &text)
{
    const QString digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.isEmpty()
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<qint64> idOf(
    const QString &path, const QVariantMap &parameters, const QString &name, const QString &segment)
{
    const std::optional<qint64> fromParameter = parseId(parameters, name);
    return fromParameter ? fromParameter : parseIdFromPath(path, segment);
}

} // namespace

QString sectionName(DesktopSection section)
{
    switch (section) {
    case DesktopSection::Messages:
        return QStringLiteral("messages");
    case DesktopSection::Contacts:
        return QStringLiteral("contacts");
    case DesktopSection::Recents:
        return QStringLiteral("recents");
    case DesktopSection::Voicemail:
        return QStringLiteral("voicemail");
    case DesktopSection::Settings:
        return QStringLiteral("settings");
    case DesktopSection::Phone:
        break;
    }
    return QStringLiteral("phone");
}

DesktopSection resolveSection(const QString &path)
{
    static const std::array<std::pair<QString, DesktopSection>, 5> prefixes { {
        { QStringLiteral("/messages"), DesktopSection::Messages },
        { QStringLiteral("/contacts"), DesktopSection::Contacts },
        { QStringLiteral("/recents"), DesktopSection::Recents },
        { QStringLiteral("/voicemail"), DesktopSection::Voicemail },
        { QStringLiteral("/settings"), DesktopSection::Settings },
    } };
    for (const auto &[prefix, section] : prefixes) {
        if (path.startsWith(prefix))
            return section;
    }
    return DesktopSection::Phone;
}

std::optional<qint64> parseId(const QVariantMap &pathParameters, const QString &name)
{
    return integer(pathParameters.value(name).toString());
}

std::optional<qint64> parseIdFromPath(const QString &path, const QString &segment)
{
    const QRegularExpression pattern(
        QStringLiteral("/") + QRegularExpression::escape(segment) + QStringLiteral("/([0-9]+)(?:/|$)"));
    const QRegularExpressionMatch match = pattern.match(path);
    return match.hasMatch() ? integer(match.captured(1)) : std::nullopt;
}

WorkspaceIds workspaceIds(const QString &path, const QVariantMap &pathParameters)
{
    return {
        .conversation
        = idOf(path, pathParameters, QStringLiteral("conversationId"), QStringLiteral("timeline")),
        .contact = idOf(path, pathParameters, QStringLiteral("contactId"), QStringLiteral("contacts")),
        .call = idOf(path, pathParameters, QStringLiteral("callId"), QStringLiteral("call")),
        .voicemail = idOf(path, pathParameters, QStringLiteral("voicemailId"), QStringLiteral("voicemail")),
    };
}

int listWidth(DesktopSection section, double availableWidth)
{
    if (section == DesktopSection::Phone)
        return 340;
    return availableWidth >= 1200 ? 380 : 320; // NaN compares false
}

std::optional<qint64> selectedId(DesktopSection section, const WorkspaceIds &ids)
{
    switch (section) {
    case DesktopSection::Messages:
        return ids.conversation;
    case DesktopSection::Contacts:
        return ids.contact;
    case DesktopSection::Recents:
        return ids.call;
    case DesktopSection::Voicemail:
        return ids.voicemail;
    case DesktopSection::Phone:
    case DesktopSection::Settings:
        break;
    }
    return std::nullopt;
}

WorkspacePanes workspacePanes(
    DesktopSection section, const QString &path, const WorkspaceIds &ids, double availableWidth)
{
    if (availableWidth >= listWidth(section, availableWidth) + minimumDetailWidth) // NaN compares false
        return WorkspacePanes::Both;
    const bool detailHasContent = section == DesktopSection::Phone || section == DesktopSection::Settings
        || selectedId(section, ids) || showsRoutedChild(section, path);
    return detailHasContent ? WorkspacePanes::Detail : WorkspacePanes::List;
}

QString detailKey(DesktopSection section, const WorkspaceIds &ids)
{
    const std::optional<qint64> first = ids.conversation ? ids.conversation
        : ids.contact                                    ? ids.contact
        : ids.call                                       ? ids.call
                                                         : ids.voicemail;
    return QStringLiteral("detail_") + sectionName(section) + u'_'
        + (first ? QString::number(*first) : QStringLiteral("root"));
}

bool hasMalformedId(DesktopSection section, const QString &path)
{
    const QString segment = section == DesktopSection::Messages ? QStringLiteral("timeline")
        : section == DesktopSection::Recents                    ? QStringLiteral("call")
                                                                : QString();
    if (segment.isEmpty())
        return false;
    const QRegularExpressionMatch match
        = QRegularExpression(u'/' + segment + QStringLiteral("/([^/]+)")).match(path);
    return match.hasMatch() && !integer(match.captured(1));
}

bool showsRoutedChild(DesktopSection section, const QString &path)
{
    if (section == DesktopSection::Settings)
        return true;
    return section == DesktopSection::Messages
        && (path.contains(QStringLiteral("/timeline/")) || path.endsWith(QStringLiteral("/new")));
}

} // namespace olvex
