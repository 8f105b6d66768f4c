#pragma once

#include "features/calls/domain/call_record.h"
#include "features/messaging/domain/entities/conversation.h"
#include "features/messaging/presentation/providers/conversations_state.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace olvex {

// The decisions of the workspace's own panes, apart from the views that show them.
namespace panes {

// What entering the messages section (or the user's "Try Again": `userAsked`) does about the
// messaging state. A load that failed is not repeated by a mere visit.
enum class MessagesStart { LoadLines, ReloadConversations, Nothing };
MessagesStart messagesStartCheck(const ConversationsState &state, bool userAsked = false);

// What the messages pane shows ("loading", "error", "empty" or "list"), with `listed` when
// rows pass its search. Until the pane has `started`, a load its start check would begin
// counts as under way: the empty state is only for a load that found nothing.
QString messagesView(const ConversationsState &state, bool listed, bool started);

// The line the inbox moves to when the outbound line became `callerLine`; none leaves it.
std::optional<qint64> inboxLineToFollow(const ConversationsState &state, std::optional<qint64> callerLine);

// A query of blanks lists everything; otherwise the name (any case) or the number holds it.
bool conversationMatches(const Conversation &conversation, const QString &query);
// What the contact search sends: nothing for blanks, else the query as typed.
std::optional<QString> contactSearch(const QString &query);
// The weekday of the last message ("Mon"), as the server wrote it; empty when unknown.
QString conversationWeekday(const Conversation &conversation);

// Digits only; a "1" before exactly ten digits is dropped, so +1 (555) 010-0100,
// 15550100100 and 5550100100 compare equal.
QString comparableNumber(const QString &text);
// The calls of one line; every call when there is no line.
QList<CallRecord> callsOfLine(const QList<CallRecord> &calls, const QString &lineNumber);
// The name (any case) or the effective number holds the query as typed.
bool callMatches(const CallRecord &call, const QString &query);
// "N calls", also for one.
QString callCountText(qsizetype count);

// The settings menu: its entries, and the one a path selects exactly (-1 for none).
struct SettingsEntry {
    const char *label;
    const char *path;
    const char *icon;
};
const std::array<SettingsEntry, 3> &settingsEntries();
int settingsEntryAt(const QString &path);

} // namespace panes
} // namespace olvex
