#include "pane_rules.h"

#include <QLocale>

#include <algorithm>

namespace olvex::panes {

MessagesStart messagesStartCheck(const ConversationsState &state, bool userAsked)
{
    if (state.error && !userAsked)
        return MessagesStart::Nothing;
    if (state.phoneNumbers.isEmpty() && !state.isLoading)
        return MessagesStart::LoadLines;
    if (state.selectedPhoneNumberId && state.conversations.isEmpty() && !state.isLoadingConversations)
        return MessagesStart::ReloadConversations;
    return MessagesStart::Nothing;
}

QString messagesView(const ConversationsState &state, bool listed, bool started)
{
    const bool pending = !started && messagesStartCheck(state) != MessagesStart::Nothing;
    // Another line's inbox is loading: what is listed belongs to the line left.
    if (state.isLoadingConversations || (!listed && (state.isLoading || pending)))
        return QStringLiteral("loading");
    if (!listed && state.error && state.conversations.isEmpty())
        return QStringLiteral("error");
    return listed ? QStringLiteral("list") : QStringLiteral("empty");
}

namespace {

bool hasLine(const ConversationsState &state, qint64 id)
{
    return std::any_of(state.phoneNumbers.begin(), state.phoneNumbers.end(),
        [id](const PhoneNumber &p) { return p.id == id; });
}

} // namespace

std::optional<qint64> inboxLineToFollow(const ConversationsState &state, std::optional<qint64> callerLine)
{
    if (!callerLine || !hasLine(state, *callerLine) || state.selectedPhoneNumberId == callerLine)
        return std::nullopt;
    return callerLine;
}

bool conversationMatches(const Conversation &conversation, const QString &query)
{
    if (query.trimmed().isEmpty())
        return true;
    return conversation.displayName().toLower().contains(query.toLower())
        || conversation.externalNumber.contains(query);
}

std::optional<QString> contactSearch(const QString &query)
{
    return query.trimmed().isEmpty() ? std::nullopt : std::optional(query);
}

QString conversationWeekday(const Conversation &conversation)
{
    if (!conversation.lastMessageAt)
        return {};
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(*conversation.lastMessageAt, QStringLiteral("ddd"));
}

QString comparableNumber(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits.size() == 11 && digits.startsWith(u'1') ? digits.mid(1) : digits;
}

QList<CallRecord> callsOfLine(const QList<CallRecord> &calls, const QString &lineNumber)
{
    const QString line = comparableNumber(lineNumber);
    if (line.isEmpty())
        return calls;
    QList<CallRecord> kept;
    for (const CallRecord &call : calls) {
        const auto same = [&](const std::optional<QString> &number) {
            return number && comparableNumber(*number) == line;
        };
        if (same(call.callerIdNumber) || same(call.destinationNumber) || same(call.phoneNumber)
            || same(call.formattedNumber))
            kept.append(call);
    }
    return kept;
}

bool callMatches(const CallRecord &call, const QString &query)
{
    return call.displayName().toLower().contains(query.toLower())
        || call.effectivePhoneNumber().contains(query);
}

QString callCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" calls");
}

const std::array<SettingsEntry, 3> &settingsEntries()
{
    static const std::array<SettingsEntry, 3> entries { {
        { "General", "/settings", "tune" },
        { "Profile", "/settings/profile", "person_outline" },
        { "Audio", "/settings/audio", "headphones" },
    } };
    return entries;
}

int settingsEntryAt(const QString &path)
{
    const auto &entries = settingsEntries();
    const auto it = std::find_if(entries.begin(), entries.end(),
        [&](const SettingsEntry &e) { return path == QLatin1String(e.path); });
    return it == entries.end() ? -1 : int(it - entries.begin());
}

} // namespace olvex::panes
