#include "features/messaging/domain/entities/conversation_rows.h"

#include <QTest>

using namespace olvex;

namespace {

ConversationRows rowsOf(const QList<qint64> &ids)
{
    QList<Conversation> list(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        list[i].id = ids.at(i);
    return list;
}

QList<qint64> idsOf(const ConversationRows &rows)
{
    QList<qint64> ids;
    for (const Conversation &c : rows)
        ids.append(c.id);
    return ids;
}

// One change as the inbox makes it: a message moves a row, a created conversation goes on top
// (replacing its older row), a read mark changes a row where it is.
enum class Change { Move, Prepend, Edit };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestConversationRows : public QObject {
    Q_OBJECT
private slots:
    // After each change the order is the expected one, every id is found at its row, and a copy
    // taken before (a model's mirror of the list) still holds the old rows and values.
    void changesKeepOrderAndIndex_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<Change>("change");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<qint64>>("after");
        const QList<qint64> five { 1, 2, 3, 4, 5 };
        QTest::newRow("bottom to top")
            << five << Change::Move << qint64(5) << 0 << QList<qint64> { 5, 1, 2, 3, 4 };
        QTest::newRow("top to bottom")
            << five << Change::Move << qint64(1) << 4 << QList<qint64> { 2, 3, 4, 5, 1 };
        QTest::newRow("middle up") << five << Change::Move << qint64(4) << 1
                                   << QList<qint64> { 1, 4, 2, 3, 5 };
        QTest::newRow("stays") << five << Change::Move << qint64(3) << 2 << five;
        QTest::newRow("new on top") << five << Change::Prepend << qint64(9) << 0
                                    << QList<qint64> { 9, 1, 2, 3, 4, 5 };
        QTest::newRow("known on top, listed once")
            << five << Change::Prepend << qint64(4) << 0 << QList<qint64> { 4, 1, 2, 3, 5 };
        QTest::newRow("into an empty list")
            << QList<qint64> {} << Change::Prepend << qint64(7) << 0 << QList<qint64> { 7 };
        QTest::newRow("changed in place") << five << Change::Edit << qint64(2) << 1 << five;
    }
    void changesKeepOrderAndIndex()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(Change, change);
        QFETCH(qint64, id);
        QFETCH(int, to);
        QFETCH(QList<qint64>, after);
        ConversationRows rows = rowsOf(before);
        const ConversationRows copy = rows;
        switch (change) {
        case Change::Move:
            rows.edit(rows.indexOf(id), [](Conversation &c) { c.unreadCount = 3; });
            rows.move(rows.indexOf(id), to);
            break;
        case Change::Prepend: {
            Conversation created;
            created.id = id;
            created.unreadCount = 3;
            rows.removeId(id);
            rows.prepend(created);
            break;
        }
        case Change::Edit:
            rows.edit(rows.indexOf(id), [](Conversation &c) { c.unreadCount = 3; });
            break;
        }
        QCOMPARE(idsOf(rows), after);
        for (qsizetype row = 0; row < after.size(); ++row)
            QCOMPARE(rows.indexOf(after.at(row)), row);
        QCOMPARE(rows.indexOf(1000), -1);
        QCOMPARE(rows.at(to).id, id);
        QCOMPARE(rows.at(to).unreadCount, 3);
        QCOMPARE(idsOf(copy), before);
        for (const Conversation &c : copy)
            QCOMPARE(c.unreadCount, 0);
    }

    // Equal by value, whether the rows are shared or made again (a reload of the same inbox).
    void equalityIsByValue()
    {
        const ConversationRows rows = rowsOf({ 1, 2 });
        QVERIFY(rows == rowsOf({ 1, 2 }));
        QVERIFY(!(rows == rowsOf({ 2, 1 })));
        ConversationRows edited = rows;
        edited.edit(0, [](Conversation &c) { c.name = QStringLiteral("other"); });
        QVERIFY(!(edited == rows));
        QVERIFY(rows == rows.toList());
    }
};

QTEST_APPLESS_MAIN(TestConversationRows)
#include "tst_conversation_rows.moc"
