// Awaiting a signal as the phone's coroutines do: emissions that pile up in one turn, a timeout,
// and a sender that is gone.
#include <olvex/platform/next_emission.h>

#include <QCoroTask>
#include <QTest>

using namespace olvex::platform;
using namespace std::chrono_literals;

namespace {

class Sender : public QObject {
    Q_OBJECT
signals:
    void ping(int n);
    void pong();
    void pair(int n, const QString &text);
};

// Parameters, not lambda captures: a lambda coroutine's captures end with the statement that made it.
template <typename Signal, typename Values>
QCoro::Task<void> awaitOnce(Sender *sender, Signal signal, std::optional<std::chrono::milliseconds> timeout,
    std::optional<Values> *got, int *resumed)
{
    *got = co_await nextEmission(sender, signal, timeout);
    ++*resumed;
}

QCoro::Task<void> pingThenPong(Sender *sender, std::optional<int> *got, int *resumed)
{
    *got = co_await nextEmission(sender, &Sender::ping);
    ++*resumed;
    co_await nextEmission(sender, &Sender::pong);
    ++*resumed;
}

} // namespace

class TestNextEmission : public QObject {
    Q_OBJECT
private slots:
    // Two emissions before the waiter runs: the coroutine resumes once, with the first, and the
    // second delivery must not reach the wait that follows it (or freed memory).
    void emissionsInOneTurnResumeOnce()
    {
        Sender sender;
        int resumed = 0;
        std::optional<int> got;
        auto task = pingThenPong(&sender, &got, &resumed);
        emit sender.ping(1);
        emit sender.ping(2);
        QTest::qWait(20);
        QCOMPARE(got, std::optional<int>(1));
        QCOMPARE(resumed, 1);
        emit sender.pong();
        QTRY_COMPARE(resumed, 2);
    }

    void timeoutAgainstEmission_data()
    {
        QTest::addColumn<bool>("emits");
        QTest::newRow("emitted first") << true;
        QTest::newRow("timed out") << false;
    }
    // Whichever comes first resumes the coroutine, with what the signal carried or nothing; the
    // other, later, does nothing.
    void timeoutAgainstEmission()
    {
        QFETCH(bool, emits);
        Sender sender;
        int resumed = 0;
        std::optional<std::tuple<int, QString>> got;
        auto task = awaitOnce(&sender, &Sender::pair, 50ms, &got, &resumed);
        if (emits)
            emit sender.pair(7, QStringLiteral("seven"));
        QTRY_COMPARE_WITH_TIMEOUT(resumed, 1, 2000);
        QCOMPARE(got.has_value(), emits);
        if (emits)
            QCOMPARE(*got, std::make_tuple(7, QStringLiteral("seven")));
        emit sender.pair(8, QString());
        QTest::qWait(100);
        QCOMPARE(resumed, 1);
    }

    void senderAlreadyGoneResumesAtOnce()
    {
        auto *sender = new Sender;
        QPointer<Sender> gone(sender);
        delete sender;
        int resumed = 0;
        std::optional<int> got;
        auto task = awaitOnce(gone.data(), &Sender::ping, std::nullopt, &got, &resumed);
        QCOMPARE(resumed, 1);
        QVERIFY(!got);
    }
};

QTEST_GUILESS_MAIN(TestNextEmission)
#include "tst_next_emission.moc"
