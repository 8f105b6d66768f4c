// 10 000 requests through ApiClient against the stand-in on loopback, beside the same loop
// on a bare QNetworkAccessManager. Prints figures; never fails on time.
#include "core/network/api_client.h"
#include "core/storage/secure_storage_service.h"

#include <memory_secure_storage.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <QCoro/QCoroNetworkReply>

#include <ctime>

using namespace olvex;

namespace {

// Total per variant, run as 20 blocks of 500. It has to stay a multiple of rounds: the block size
// is an integer division, while the per-request figures divide by this full count.
constexpr int requestCount = 10000;
constexpr int rounds = 20; // alternating blocks, so that load changes hit every variant alike
// Requests per variant sent before the measured blocks. Their figures are thrown away, failures
// included.
constexpr int warmUp = 200;
const QString pingPath = QStringLiteral("/__standin/ping");

// With CLOCK_THREAD_CPUTIME_ID the result is that of the calling thread, so both readings of a
// pair must come from the same thread.
double cpuSeconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Process CPU includes Qt's HTTP thread; the main thread's CPU is where the client's own
// work (authorisation, log, decoding, coroutines) runs.
struct Figures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double mainThreadSeconds = 0;
    int failures = 0;
    // This and the two below divide by requestCount, so they hold only for the sum of all rounds.
    // On one block of 500 the rate would come out 20 times too high and the CPU per request 20
    // times too low.
    double perSecond() const { return requestCount / wallSeconds; }
    double cpuMicrosPerRequest() const { return cpuSeconds / requestCount * 1e6; }
    double mainThreadMicrosPerRequest() const { return mainThreadSeconds / requestCount * 1e6; }
};

// Sends the requests strictly one after another. The pointers must stay valid until loop->quit(),
// which measure() ensures by blocking in exec() meanwhile.
QCoro::Task<void> apiLoop(ApiClient *client, int count, int *failures, QEventLoop *loop)
{
    for (int i = 0; i < count; ++i) {
        try {
            const ApiResponse response = co_await client->get(pingPath);
            if (!response.data.toObject().value("ok").toBool())
                ++*failures;
        } catch (...) {
            // Nothing may escape the loop: an exception would skip loop->quit() and leave
            // measure() waiting in exec().
            ++*failures;
        }
    }
    loop->quit();
}

// The URL and token are taken by value because a coroutine keeps its parameters across
// suspensions, whereas a reference to the caller's temporary token would dangle after the first
// co_await.
QCoro::Task<void> bareLoop(
    QNetworkAccessManager *manager, QUrl url, QByteArray token, int count, int *failures, QEventLoop *loop)
{
    for (int i = 0; i < count; ++i) {
        QNetworkRequest request(url);
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Authorization", "Bearer " + token);
        // Frees each reply at the end of its iteration; otherwise all of them would live as long
        // as the manager, their parent.
        std::unique_ptr<QNetworkReply> reply(manager->get(request));
        co_await reply.get();
        // An empty or non-JSON body parses to a document without "ok", so a failed transfer is
        // counted here too.
        if (!QJsonDocument::fromJson(reply->readAll()).object().value("ok").toBool())
            ++*failures;
    }
    loop->quit();
}

// Runs one block to its end and returns its cost. The count must be above zero: with 0 the
// coroutine would call quit() before exec() starts, and exec() would then never return.
template <class Start> Figures measure(int count, Start start)
{
    Figures f;
    QEventLoop loop;
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    wall.start();
    // The coroutine starts running inside this call, up to its first suspension, so the clocks are
    // read before it. The task is held until the loop has ended.
    auto task = start(count, &f.failures, &loop);
    loop.exec();
    f.wallSeconds = wall.nsecsElapsed() / 1e9;
    f.cpuSeconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    f.mainThreadSeconds = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0;
    return f;
}

void add(Figures &total, const Figures &part)
{
    total.wallSeconds += part.wallSeconds;
    total.cpuSeconds += part.cpuSeconds;
    total.mainThreadSeconds += part.mainThreadSeconds;
    total.failures += part.failures;
}

void print(const char *name, const Figures &f)
{
    std::printf("%-30s %7.0f req/s  %6.1f us CPU/request (main thread %5.1f us)  %d failures\n", name,
        f.perSecond(), f.cpuMicrosPerRequest(), f.mainThreadMicrosPerRequest(), f.failures);
}

} // namespace

// Starts one server process for the whole run, then measures three variants against it: the bare
// manager, ApiClient with its log, and ApiClient with the log's info lines filtered out.
class BenchApiClient : public QObject {
    Q_OBJECT
    QProcess m_standin;
    QString m_baseUrl;

private slots:
    void initTestCase()
    {
        m_standin.start(QStringLiteral(STANDIN_PROGRAM), { "--port", "0" });
        QVERIFY(m_standin.waitForStarted(5000));
        // The port is not known beforehand, so the address is taken from the first complete line
        // the process prints.
        QTRY_VERIFY_WITH_TIMEOUT(m_standin.canReadLine(), 5000);
        const auto match
            = QRegularExpression("listening on (\\S+)").match(QString::fromUtf8(m_standin.readLine()));
        QVERIFY(match.hasMatch());
        m_baseUrl = match.captured(1);
    }

    void cleanupTestCase()
    {
        m_standin.terminate();
        m_standin.waitForFinished(5000);
    }

    void requestsPerSecond()
    {
        standin::MemorySecureStorage keychain;
        keychain.items.insert("auth_token", "bench-token");
        auto storage = std::make_shared<SecureStorageService>(keychain);
        ApiClient client(storage, ApiClient::Options { m_baseUrl });
        QNetworkAccessManager manager;
        const QUrl url(m_baseUrl + pingPath);

        auto api = [&](int count, int *failures, QEventLoop *loop) {
            return apiLoop(&client, count, failures, loop);
        };
        auto bare = [&](int count, int *failures, QEventLoop *loop) {
            return bareLoop(&manager, url, "bench-token", count, failures, loop);
        };

        // The log's lines go to stderr as in a release build, not through QtTest's handler.
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                  std::fprintf(stderr, "%s\n", qPrintable(m));
              });
        // Lets both paths open connections and fill caches before anything is counted.
        measure(warmUp, bare);
        measure(warmUp, api);
        Figures bareFigures, apiFigures, quietFigures;
        for (int round = 0; round < rounds; ++round) {
            add(bareFigures, measure(requestCount / rounds, bare));
            add(apiFigures, measure(requestCount / rounds, api));
            // Must be undone at the end of each round, or the log-on block of the next round would
            // run without its info lines too.
            QLoggingCategory::setFilterRules(QStringLiteral("olvex.http.info=false"));
            add(quietFigures, measure(requestCount / rounds, api));
            QLoggingCategory::setFilterRules(QString());
        }
        qInstallMessageHandler(previous);

        std::printf("\n%d sequential GET requests on loopback (stand-in in its own process), in %d "
                    "alternating blocks\n",
            requestCount, rounds);
        print("bare QNetworkAccessManager", bareFigures);
        print("ApiClient (log on)", apiFigures);
        print("ApiClient (log filtered out)", quietFigures);
        // All variants send the same number of requests, so the ratio of totals equals the ratio
        // per request: 1.05 means 5 % more CPU than the bare manager.
        std::printf("CPU per request, ApiClient / bare: %.2f (log on), %.2f (log filtered); target < 1.10\n",
            apiFigures.cpuSeconds / bareFigures.cpuSeconds, quietFigures.cpuSeconds / bareFigures.cpuSeconds);
        std::printf("main-thread CPU, ApiClient / bare: %.2f (log on), %.2f (log filtered)\n\n",
            apiFigures.mainThreadSeconds / bareFigures.mainThreadSeconds,
            quietFigures.mainThreadSeconds / bareFigures.mainThreadSeconds);
        std::fflush(stdout);
        // Checked after printing, so the figures appear even when one of the 30 000 measured
        // requests has failed.
        QCOMPARE(bareFigures.failures + apiFigures.failures + quietFigures.failures, 0);
    }
};

QTEST_GUILESS_MAIN(BenchApiClient)
#include "bench_api_client.moc"
