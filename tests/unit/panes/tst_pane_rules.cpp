/*
 * Checks the decision functions behind the panes against hand-built states: what the messages pane
 * loads and shows, which conversations or calls a filter keeps, and what a path selects. Qt Test
 * runs each slot once per row of the table filled by the slot of the same name ending in _data,
 * and the columns are fetched by name and type. The helpers in the unnamed namespace build the
 * smallest state a row needs, and each row states the full expected result, so a changed rule
 * shows up as a named row.
 */
#include "features/app_shell/presentation/panes/pane_rules.h"
#include "features/app_shell/presentation/widgets/workspace_layout.h"

#include <QTest>

using namespace olvex;
using namespace olvex::panes;

// addColumn and QFETCH pass table values through Qt's meta-type system, so the types they carry
// have to be declared to it.
Q_DECLARE_METATYPE(MessagesStart)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Fields that are not set here keep their defaults. A caller that passes only an id gets a
// conversation without name or number.
Conversation conversation(qint64 id, const QString &name = {}, const QString &number = {})
{
    Conversation c;
    c.id = id;
    c.name = name;
    c.externalNumber = number;
    return c;
}

ConversationsState inbox(QList<qint64> lines, std::optional<qint64> selected, int conversations)
{
    ConversationsState s;
    for (const qint64 id : lines) {
        PhoneNumber line;
        line.id = id;
        line.number = QStringLiteral("+1555010010") + QString::number(id);
        s.phoneNumbers.append(line);
    }
    s.selectedPhoneNumberId = selected;
    for (int i = 0; i < conversations; ++i)
        s.conversations.append(conversation(i + 1));
    return s;
}

// All records are outbound, so direction plays no part in the differences between rows. A nullopt
// number means the record has none, which differs from an empty string.
CallRecord call(qint64 id, std::optional<QString> callerId, std::optional<QString> destination)
{
    CallRecord c;
    c.id = id;
    c.direction = QStringLiteral("outbound");
    c.callerIdNumber = std::move(callerId);
    c.destinationNumber = std::move(destination);
    return c;
}

// Keeps the order of the calls, so a comparison of ids checks the order as well as the selection.
QList<qint64> ids(const QList<CallRecord> &calls)
{
    QList<qint64> out;
    for (const CallRecord &c : calls)
        out.append(c.id);
    return out;
}

} // namespace

class TestPaneRules : public QObject {
    Q_OBJECT

private slots:
    // A plain visit loads only what is missing and neither loading nor failed. An earlier error
    // holds that back until the user asks, so returning to the pane does not repeat a failing
    // request.
    void messagesStart_data()
    {
        QTest::addColumn<ConversationsState>("state");
        QTest::addColumn<bool>("userAsked");
        QTest::addColumn<MessagesStart>("expected");
        ConversationsState linesFailed = inbox({}, std::nullopt, 0);
        linesFailed.error = QStringLiteral("Server error");
        ConversationsState inboxFailed = inbox({ 1 }, 1, 0);
        inboxFailed.error = QStringLiteral("Server error");
        ConversationsState loadingLines = inbox({}, std::nullopt, 0);
        loadingLines.isLoading = true;
        ConversationsState loadingConversations = inbox({ 1 }, 1, 0);
        loadingConversations.isLoadingConversations = true;
        QTest::newRow("no lines, no load") << inbox({}, std::nullopt, 0) << false << MessagesStart::LoadLines;
        QTest::newRow("no lines, loading") << loadingLines << false << MessagesStart::Nothing;
        QTest::newRow("lines, empty inbox")
            << inbox({ 1, 2 }, 2, 0) << false << MessagesStart::ReloadConversations;
        QTest::newRow("conversations loading") << loadingConversations << false << MessagesStart::Nothing;
        QTest::newRow("conversations loaded") << inbox({ 1 }, 1, 3) << false << MessagesStart::Nothing;
        // The inbox is empty here too, but without a selected line there is no inbox to reload.
        QTest::newRow("lines, none selected")
            << inbox({ 1 }, std::nullopt, 0) << false << MessagesStart::Nothing;
        QTest::newRow("lines failed, a visit") << linesFailed << false << MessagesStart::Nothing;
        QTest::newRow("lines failed, Try Again") << linesFailed << true << MessagesStart::LoadLines;
        QTest::newRow("inbox failed, a visit") << inboxFailed << false << MessagesStart::Nothing;
        QTest::newRow("inbox failed, Try Again") << inboxFailed << true << MessagesStart::ReloadConversations;
    }
    void messagesStart()
    {
        QFETCH(ConversationsState, state);
        QFETCH(bool, userAsked);
        QFETCH(MessagesStart, expected);
        QCOMPARE(messagesStartCheck(state, userAsked), expected);
    }

    // The column listed says whether there are rows to show after the search, and started whether
    // the start check has run. The same empty state gives loading before that check and empty
    // after it, so the pane does not claim to be empty before anything was requested.
    void messagesView_data()
    {
        QTest::addColumn<ConversationsState>("state");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("view");
        ConversationsState loadingLines = inbox({}, std::nullopt, 0);
        loadingLines.isLoading = true;
        ConversationsState switching = inbox({ 1, 2 }, 2, 3);
        switching.isLoadingConversations = true;
        ConversationsState failed = inbox({}, std::nullopt, 0);
        failed.error = QStringLiteral("Server error");
        // Copies the failed state with its error still set, so the row shows that a running load
        // takes precedence over an old error.
        ConversationsState retrying = failed;
        retrying.isLoading = true;
        ConversationsState refreshingLines = inbox({ 1 }, 1, 2);
        refreshingLines.isLoading = true;
        QTest::newRow("first show, before the start check")
            << inbox({}, std::nullopt, 0) << false << false << "loading";
        QTest::newRow("lines loading") << loadingLines << false << true << "loading";
        QTest::newRow("empty inbox about to reload") << inbox({ 1 }, 1, 0) << false << false << "loading";
        // Rows exist, yet loading wins because they belong to the line being left. Reloading the
        // lines alone, as in the later row with a list, keeps the rows on screen.
        QTest::newRow("another line's inbox loading") << switching << true << true << "loading";
        QTest::newRow("no lines found") << inbox({}, std::nullopt, 0) << false << true << "empty";
        QTest::newRow("no conversations found") << inbox({ 1 }, 1, 0) << false << true << "empty";
        // The state holds two conversations; the view is empty because listed is false, not
        // because the inbox is.
        QTest::newRow("search matches none") << inbox({ 1 }, 1, 2) << false << true << "empty";
        QTest::newRow("failed") << failed << false << true << "error";
        QTest::newRow("failed, retrying") << retrying << false << true << "loading";
        QTest::newRow("lines reloading under the list") << refreshingLines << true << true << "list";
        QTest::newRow("shown again with its list") << inbox({ 1 }, 1, 2) << true << false << "list";
    }
    void messagesView()
    {
        QFETCH(ConversationsState, state);
        QFETCH(bool, listed);
        QFETCH(bool, started);
        QFETCH(QString, view);
        // The qualifier is required: a plain messagesView would find this slot, which takes no
        // arguments, before the function under test.
        QCOMPARE(panes::messagesView(state, listed, started), view);
    }

    // An expected nullopt means that the inbox stays where it is.
    void inboxFollowsTheCallerLine_data()
    {
        QTest::addColumn<std::optional<qint64>>("callerLine");
        QTest::addColumn<std::optional<qint64>>("inbox");
        // Lines 1 and 2 have messaging; the inbox is line 1.
        QTest::newRow("messaging line") << std::optional<qint64>(2) << std::optional<qint64>(2);
        QTest::newRow("line without messaging") << std::optional<qint64>(9) << std::optional<qint64>();
        QTest::newRow("already the inbox") << std::optional<qint64>(1) << std::optional<qint64>();
        QTest::newRow("no line") << std::optional<qint64>() << std::optional<qint64>();
    }
    void inboxFollowsTheCallerLine()
    {
        QFETCH(std::optional<qint64>, callerLine);
        QFETCH(std::optional<qint64>, inbox);
        // The fetched column named inbox hides the helper, hence the leading colons.
        QCOMPARE(inboxLineToFollow(::inbox({ 1, 2 }, 1, 1), callerLine), inbox);
        QCOMPARE(inboxLineToFollow(::inbox({}, std::nullopt, 0), callerLine), std::optional<qint64>());
    }

    void conversationSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("listed");
        QTest::newRow("empty") << "" << QList<qint64> { 1, 2, 3 };
        QTest::newRow("blanks") << "   " << QList<qint64> { 1, 2, 3 };
        QTest::newRow("any case") << "MARY" << QList<qint64> { 1, 2 };
        // The leading blank counts: it matches the gap in "Mary Ann", while "Maryanne" contains
        // the letters but no blank before them. Only a query made up entirely of blanks is treated
        // as empty.
        QTest::newRow("blank and letters as typed") << " ann" << QList<qint64> { 1 };
        QTest::newRow("digits of the number") << "0107" << QList<qint64> { 3 };
    }
    void conversationSearch()
    {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, listed);
        const QList<Conversation> all { conversation(1, "Mary Ann", "+15550100101"),
            conversation(2, "Maryanne", "+15550100102"), conversation(3, "Dr. Lee", "+15550107777") };
        QList<qint64> got;
        for (const Conversation &c : all)
            if (conversationMatches(c, query))
                got.append(c.id);
        QCOMPARE(got, listed);
    }

    // A blank search becomes nullopt, meaning no search at all. Other text goes through untrimmed,
    // with its outer blanks.
    void contactSearchSendsBlanksAsNothing()
    {
        QCOMPARE(contactSearch(QString()), std::optional<QString>());
        QCOMPARE(contactSearch(QStringLiteral("   ")), std::optional<QString>());
        QCOMPARE(contactSearch(QStringLiteral(" ann ")), std::optional<QString>(QStringLiteral(" ann ")));
    }

    // Numbers are compared by their digits, and eleven digits starting with 1 equal the ten after
    // it. "+1 (555) 010-0100" becomes 5550100100, which finds call 1 by its destination and call 2
    // by its caller ID.
    void callsOfTheLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<qint64>>("listed");
        // 1: ten digits, 2: eleven digits with 1, 3: another line, 4: no numbers, 5: twelve digits with 1.
        QTest::newRow("+1 and punctuation") << "+1 (555) 010-0100" << QList<qint64> { 1, 2 };
        QTest::newRow("ten digits") << "5550100100" << QList<qint64> { 1, 2 };
        // The first eleven of these digits are the caller ID of call 2, so its absence shows that
        // numbers are compared whole and not by prefix.
        QTest::newRow("twelve digits keep the 1") << "155501001009" << QList<qint64> { 5 };
        QTest::newRow("no line") << "" << QList<qint64> { 1, 2, 3, 4, 5 };
        // A line with no digits filters nothing, just like an empty line, so even call 4 without
        // numbers stays listed.
        QTest::newRow("a line without digits") << "ext" << QList<qint64> { 1, 2, 3, 4, 5 };
    }
    void callsOfTheLine()
    {
        QFETCH(QString, line);
        QFETCH(QList<qint64>, listed);
        const QList<CallRecord> calls { call(1, std::nullopt, "5550100100"),
            call(2, "15550100100", "2125550000"), call(3, "+15550199999", "2125550000"),
            call(4, std::nullopt, std::nullopt), call(5, "155501001009", std::nullopt) };
        QCOMPARE(ids(callsOfLine(calls, line)), listed);
    }

    void callSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("lower-case name") << "dana" << true;
        QTest::newRow("digits of the number") << "0100" << true;
        QTest::newRow("other name") << "lee" << false;
        // Unlike the conversation search, blanks alone are searched for literally, and neither the
        // name nor the number contains any.
        QTest::newRow("blanks are kept") << "  " << false;
    }
    void callSearch()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        CallRecord c = call(1, std::nullopt, "5550100100");
        // Both name fields hold the same upper-case text, so the rows check case folding and leave
        // open which name is searched.
        c.destinationName = QStringLiteral("DANA");
        c.contactName = QStringLiteral("DANA");
        QCOMPARE(callMatches(c, query), matches);
    }

    void callCount()
    {
        QCOMPARE(callCountText(0), QStringLiteral("0 calls"));
        QCOMPARE(callCountText(1), QStringLiteral("1 calls")); // the same word whatever the count
        QCOMPARE(callCountText(12), QStringLiteral("12 calls"));
    }

    // Paths must match an entry exactly; a subpage without an entry, or a trailing slash, gives
    // -1.
    void settingsEntry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("entry");
        QTest::newRow("general") << "/settings" << 0;
        QTest::newRow("profile") << "/settings/profile" << 1;
        QTest::newRow("audio") << "/settings/audio" << 2;
        QTest::newRow("sessions") << "/settings/sessions" << -1;
        QTest::newRow("trailing slash") << "/settings/" << -1;
    }
    void settingsEntry()
    {
        QFETCH(QString, path);
        QFETCH(int, entry);
        QCOMPARE(settingsEntryAt(path), entry);
        // Only a found entry may index the list, since -1 would be out of range. Looking the path
        // up again ties the returned index to the order of the list.
        if (entry >= 0)
            QCOMPARE(QLatin1String(settingsEntries()[entry].path), path);
    }

    // Only call and conversation paths require a numeric id. The word "new" is a page of its own
    // and not a bad id, and a contact path with a word counts as well formed.
    void malformedIds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("malformed");
        QTest::newRow("call id") << "/recents/call/913" << false;
        QTest::newRow("call word") << "/recents/call/abc" << true;
        QTest::newRow("conversation word") << "/messages/timeline/x1" << true;
        QTest::newRow("conversation id") << "/messages/timeline/42" << false;
        QTest::newRow("new conversation") << "/messages/new" << false;
        QTest::newRow("contact word selects nothing") << "/contacts/abc" << false;
    }
    void malformedIds()
    {
        QFETCH(QString, path);
        QFETCH(bool, malformed);
        // The path is passed twice because the section is resolved first and the check then needs
        // both.
        QCOMPARE(hasMalformedId(resolveSection(path), path), malformed);
    }
};

// No test creates a window, so a core application is enough. The class with Q_OBJECT lives in this
// source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestPaneRules)
#include "tst_pane_rules.moc"
