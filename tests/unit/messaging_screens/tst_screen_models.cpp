/*
 * Checks the list models of the messaging screens as a view meets them, through roles and change
 * signals. The conversation list can be updated in two ways: setConversations works out the
 * difference to a whole new list, while followConversation repeats one known change and refuses if
 * its rows don't mirror that list. Swipe actions are a fixed pair of rows. The attachment list
 * keeps an encoded picture per file and relies on files being compared by identity. Signal spies
 * are attached after the first fill, so they count only the update under test.
 */
#include "features/messaging/presentation/screens/attachment_list_model.h"
#include "features/messaging/presentation/screens/conversation_list_model.h"
#include "features/messaging/presentation/screens/conversations_screen_model.h"
#include "features/messaging/presentation/screens/swipe_action_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace olvex;

namespace {

// Apart from id and name the fields keep their defaults, so two lists built from the same ids hold
// equal rows and any difference is one the test made.
QList<Conversation> conversations(const QList<qint64> &ids)
{
    QList<Conversation> list;
    for (qint64 id : ids) {
        Conversation c;
        c.id = id;
        c.name = QStringLiteral("C%1").arg(id);
        list.append(c);
    }
    return list;
}

// Reads the ids back through the model's role, so the order compared is the one a view gets.
QList<qint64> idsOf(const ConversationListModel &model)
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), ConversationListModel::IdRole).toLongLong());
    return ids;
}

} // namespace

class TestScreenModels : public QObject {
    Q_OBJECT
private slots:
    // The view keeps a row's delegate through moves, inserts and removals: none of them resets.
    void conversationRowsFollowTheirIds_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        // The exact number of rowsMoved signals, so a correct order reached by needless moves
        // still fails.
        QTest::addColumn<int>("moves");
        // Lifting 3 over 1 and 2 is one move; pushing 1 and then 2 below it would be two.
        QTest::newRow("a new message lifts a row")
            << QList<qint64> { 1, 2, 3, 4 } << QList<qint64> { 3, 1, 2, 4 } << 1;
        QTest::newRow("the last to the top") << QList<qint64> { 1, 2, 3 } << QList<qint64> { 3, 1, 2 } << 1;
        // 3 goes to the top, giving 3, 1, 2, then 2 goes above 1. The last row is then in place
        // without a move.
        QTest::newRow("reversed") << QList<qint64> { 1, 2, 3 } << QList<qint64> { 3, 2, 1 } << 2;
        QTest::newRow("one new on top") << QList<qint64> { 1, 2 } << QList<qint64> { 5, 1, 2 } << 0;
        // Without 2 the rows are 1, 3, and lifting 3 is the single move; the removal doesn't count
        // as one.
        QTest::newRow("one gone, one moved") << QList<qint64> { 1, 2, 3 } << QList<qint64> { 3, 1 } << 1;
        // Row 2 shifts from index 1 to 3 only because others are inserted above it, which is not a
        // move.
        QTest::newRow("new ones between and after")
            << QList<qint64> { 1, 2 } << QList<qint64> { 1, 5, 6, 2, 7 } << 0;
        // Even with no id in common the model must use removals and inserts, not a reset.
        QTest::newRow("all new") << QList<qint64> { 1, 2 } << QList<qint64> { 7, 8, 9 } << 0;
        QTest::newRow("emptied") << QList<qint64> { 1, 2 } << QList<qint64> {} << 0;
        QTest::newRow("unchanged") << QList<qint64> { 1, 2 } << QList<qint64> { 1, 2 } << 0;
    }
    void conversationRowsFollowTheirIds()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(int, moves);
        ConversationListModel model;
        // The tester listens to the model's signals and fails the test if the announced changes
        // and the actual rows disagree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations(conversations(before));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        model.setConversations(conversations(after));
        QCOMPARE(idsOf(model), after);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(moved.size(), moves);
    }

    void aChangedRowAloneRedraws()
    {
        ConversationListModel model;
        model.setConversations(conversations({ 1, 2, 3 }));
        // Id 2 moves from row 1 to row 0 and gets a new unread count, so one update has to carry
        // both a move and a data change.
        QList<Conversation> next = conversations({ 2, 1, 3 });
        next[0].unreadCount = 4;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setConversations(next);
        QCOMPARE(changed.size(), 1);
        // The change is reported at the row's new place, 0, not at its old place, 1.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(model.data(model.index(0), ConversationListModel::BadgeRole).toString(), QString("4"));
    }

    // A message in or out changes one row of the inbox and moves it: the rows follow by one move,
    // and a list they do not mirror is left to the next full update.
    void oneConversationIsFollowed_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("bottom to top") << 3 << 0 << true;
        QTest::newRow("down") << 0 << 2 << true;
        QTest::newRow("in place") << 1 << 1 << true;
        QTest::newRow("another list") << 3 << 0 << false;
    }
    void oneConversationIsFollowed()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, mirrored);
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ConversationRows inbox = conversations({ 1, 2, 3, 4 });
        // In the unmirrored case the model holds three rows while the inbox has four, so row 3
        // doesn't exist in it.
        model.setConversations(mirrored ? inbox : ConversationRows(conversations({ 1, 2, 3 })));
        const QList<qint64> shown = idsOf(model);
        // Edit comes before move because from is the index before the move; afterwards the changed
        // row is at to.
        inbox.edit(from, [](Conversation &c) { c.unreadCount = 2; });
        inbox.move(from, to);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        // The inbox has already changed by now: the model receives the finished list with the old
        // and new index and must catch up from its own older rows.
        QCOMPARE(model.followConversation(inbox, from, to), mirrored);
        QList<qint64> ids;
        for (const Conversation &c : inbox)
            ids.append(c.id);
        // A refusal must leave the rows as they were, with no half-done move.
        QCOMPARE(idsOf(model), mirrored ? ids : shown);
        // A row that stays put must not be announced as moved: beginMoveRows rejects a move onto
        // the same position.
        QCOMPARE(moved.size(), mirrored && from != to ? 1 : 0);
        if (mirrored)
            QCOMPARE(model.data(model.index(to), ConversationListModel::BadgeRole).toString(), QString("2"));
    }

    // A swipe names its action, so the row hands over which one was chosen, not its label.
    void swipeActions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("tint");
        QTest::addColumn<int>("action");
        // The row number fixes the order of the actions: archive first, then delete.
        QTest::newRow("archive") << 0 << "Archive"
                                 << "archive"
                                 << "#F59E0B" << int(ConversationsScreenModel::Action::Archive);
        QTest::newRow("delete") << 1 << "Delete"
                                << "delete"
                                << "#EF4444" << int(ConversationsScreenModel::Action::Delete);
    }
    void swipeActions()
    {
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(QString, symbol);
        QFETCH(QString, tint);
        QFETCH(int, action);
        SwipeActionListModel model;
        QCOMPARE(model.rowCount(), 2);
        const QModelIndex i = model.index(row);
        QCOMPARE(model.data(i, SwipeActionListModel::LabelRole).toString(), label);
        QCOMPARE(model.data(i, SwipeActionListModel::IconRole).toString(), symbol);
        QCOMPARE(model.data(i, SwipeActionListModel::ColorRole).toString(), tint);
        // The role carries the enum's integer value, so renumbering Action changes what the row
        // hands over.
        QCOMPARE(model.data(i, SwipeActionListModel::ActionRole).toInt(), action);
    }

    // A picture is encoded when its file arrives, not on each look, and the files already
    // pending keep theirs when another one joins.
    void attachmentPicturesAreMadeOncePerFile()
    {
        // The bytes are not a real PNG, so the image/png type checked below can't come from the
        // content.
        const AppFile photo(QByteArray(256 * 1024, 'p'), QStringLiteral("a.png"), 256 * 1024);
        const AppFile note(QByteArrayLiteral("text"), QStringLiteral("b.txt"), 4);
        AttachmentListModel model;
        model.setFiles({ photo });
        const QModelIndex first = model.index(0);
        const QString picture = model.data(first, AttachmentListModel::PictureRole).toString();
        QVERIFY(picture.startsWith(QStringLiteral("data:image/png;base64,")));
        // Compares the addresses of the character data, not the text. QString shares its buffer
        // between copies, so equal addresses mean the stored string was handed out again; a second
        // encoding would give equal text at another address. Holding picture keeps the buffer
        // alive, so its address can't be reused.
        QCOMPARE(
            model.data(first, AttachmentListModel::PictureRole).toString().constData(), picture.constData());

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setFiles({ photo }); // the same file again: nothing to do
        QCOMPARE(resets.size(), 0);
        model.setFiles({ photo, note });
        // The index is made anew because one taken before setFiles may no longer be valid.
        QCOMPARE(model.data(model.index(0), AttachmentListModel::PictureRole).toString().constData(),
            picture.constData());
        // A file that isn't a picture gives an empty string, not a data URL.
        QCOMPARE(model.data(model.index(1), AttachmentListModel::PictureRole).toString(), QString());
    }

    // Files are told apart by identity: a copy is the same file, equal bytes read again are not.
    void filesCompareByIdentity()
    {
        const QByteArray bytes(1024, 'x');
        const AppFile file(bytes, QStringLiteral("a.pdf"), bytes.size());
        const AppFile copy = file;
        QVERIFY(copy == file);
        // Bytes, name and size all match, but the array is a separate allocation. The attachment
        // list would therefore treat a file read again as a new one.
        const AppFile readAgain(QByteArray(1024, 'x'), QStringLiteral("a.pdf"), 1024);
        QVERIFY(!(readAgain == file));
    }
};

QTEST_GUILESS_MAIN(TestScreenModels)
#include "tst_screen_models.moc"
