// Hostile SIP input at volume: the memory of the process stays flat however many odd bodies arrive.
#include "sip_message.h"

#include <QElapsedTimer>
#include <QTest>

#include <malloc.h>

using olvex::sipua::SipMessage;

namespace {

constexpr int requests = 10000;

// The number n goes into the branch, the From tag and the Call-ID, so messages with different n
// differ in transaction and call. Content-Length is computed from the body, so the framing is
// right however odd the body is.
QByteArray messageWith(const QByteArray &contentType, const QByteArray &body, int n)
{
    return "MESSAGE sip:alice@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/WSS hostile.invalid;branch=z9hG4bK"
        + QByteArray::number(n)
        + "\r\n"
          "Max-Forwards: 70\r\n"
          "From: <sip:mallory@127.0.0.1>;tag="
        + QByteArray::number(n)
        + "\r\n"
          "To: <sip:alice@127.0.0.1>\r\n"
          "Call-ID: hostile-"
        + QByteArray::number(n)
        + "\r\n"
          "CSeq: 1 MESSAGE\r\n"
          "Content-Type: "
        + contentType
        + "\r\n"
          "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Bytes the allocator hands out, not counting what it keeps free for later.
qint64 heapInUse()
{
    // The cast to a signed type lets a later reading be subtracted from an earlier one and come
    // out negative when the heap shrank.
    return qint64(mallinfo2().uordblks);
}

} // namespace

class TestSipHostileInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oddMultipartBodiesLeaveNoMemoryBehind_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a part with two Content-Type headers")
            << QByteArray("multipart/mixed;boundary=b1")
            << QByteArray(
                   "--b1\r\nContent-Type: text/plain\r\nContent-Type: text/html\r\n\r\nhello\r\n--b1--\r\n");
        // The closing delimiter follows the second header directly, with no blank line, so the
        // part has no body at all.
        QTest::newRow("a part with headers only")
            << QByteArray("multipart/mixed;boundary=b1")
            << QByteArray("--b1\r\nContent-Type: text/plain\r\nContent-Type: text/plain\r\n--b1--\r\n");
        // An ordinary body goes through the same loop, as the case to compare the multipart rows
        // with.
        QTest::newRow("plain text") << QByteArray("text/plain") << QByteArray("hello");
    }

    void oddMultipartBodiesLeaveNoMemoryBehind()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        // The request is taken, its body kept as it came.
        const auto first = SipMessage::parse(messageWith(contentType, body, 0));
        // QVERIFY returns from the test on failure, so first is not dereferenced when parsing gave
        // nothing.
        QVERIFY(first);
        QCOMPARE(first->body(), body);
        // The parameters are cut off before comparing: "multipart/mixed;boundary=b1" must be
        // reported as "multipart/mixed".
        QCOMPARE(first->contentType(), QString::fromLatin1(contentType.split(';').first()));

        for (int i = 1; i <= 200; ++i) // the allocator's own first use
            SipMessage::parse(messageWith(contentType, body, i));
        QElapsedTimer clock;
        clock.start();
        const qint64 before = heapInUse();
        int parsed = 0;
        // Each result is a temporary destroyed within its own statement, so the loop itself holds
        // no message when the heap is read again.
        for (int i = 0; i < requests; ++i)
            parsed += SipMessage::parse(messageWith(contentType, body, i)).has_value();
        const qint64 growth = heapInUse() - before;
        // Over 10000 requests, 65536 bytes is about 6.5 bytes each: one 16-byte block left per
        // request would make 160000 and fail.
        const bool flat = growth < 64 * 1024;
        // Printed before the checks below, so a failing run still reports its result; 9998 parsed
        // would give "no" and lost 2.
        qInfo().noquote() << QStringLiteral("scenario sip_hostile_input: survived %1, recovery 0 ms, lost %2")
                                 .arg(flat && parsed == requests ? QStringLiteral("yes")
                                                                 : QStringLiteral("no"))
                                 .arg(requests - parsed);
        qInfo().noquote() << QStringLiteral("%1 requests parsed in %2 ms, heap grew by %3 bytes")
                                 .arg(requests)
                                 .arg(clock.elapsed())
                                 .arg(growth);
        QCOMPARE(parsed, requests);
        QVERIFY2(flat, qPrintable(QStringLiteral("the heap grew by %1 bytes").arg(growth)));
    }
};

QTEST_GUILESS_MAIN(TestSipHostileInput)
#include "tst_sip_hostile_input.moc"
