/*
 * Runs RemotePictureLoader against two loopback servers and checks which addresses it accepts,
 * where the bearer token goes, and what ends up in memory and on disk. Each network test builds a
 * fresh Servers, whose origins and temporary folder feed the loader's options, and then drives the
 * loader through loads(), which turns the loaded and failed signals into one bool. The servers'
 * recorded requests serve as evidence: a count that stays the same after a second load shows that
 * the picture came from a cache.
 */
#include "shared/pictures/remote_picture_loader.h"

#include <olvex/test/settle.h>

#include <olvex/test/peak_memory.h>
#include <olvex/test/test_pictures.h>
#include <standin.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace olvex;
using namespace olvex::standin;

namespace {

// The sides differ on purpose: a check against QSize(4, 2) also notices a picture whose width and
// height were swapped.
QByteArray png()
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, so `bytes` is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A folder needs the execute bit to be entered, so the owner's full set is read, write and
// execute.
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions othersAny = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// The path is a template, so a.png, b.png and late.png all get the same image and tests can invent
// names freely.
void servePicture(Standin &server)
{
    server.route("GET", "/pictures/{name}",
        [](Standin &, const Request &) { return Reply::bytes(png(), "image/png"); });
}

// Two loopback servers: `api` is the REST API's origin, `other` is not.
struct Servers {
    Standin api;
    Standin other;
    QTemporaryDir cache;
    Servers()
    {
        // A QVERIFY here would only leave the constructor and let the test go on without servers,
        // so a failed start aborts the run instead.
        if (!api.start() || !other.start())
            qFatal("servers did not start");
        servePicture(api);
        servePicture(other);
    }
    // Repeated calls name the same cache folder, so two loaders built from one Servers share their
    // disk cache but not their memory. The "pictures" subfolder does not exist at first;
    // QTemporaryDir makes only its parent.
    RemotePictureLoader::Options options()
    {
        return { .apiBaseUrl = api.baseUrl(),
            .token
            = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("secret-token"); },
            .cacheDir = cache.path() + "/pictures" };
    }
};

// True only if exactly one loaded signal and no earlier failure ended the wait; a failure and a
// timeout of 5 seconds both give false. The spies count signals for whatever address, so no other
// download of this loader may be running during the call.
bool loads(RemotePictureLoader &loader, const QUrl &url, bool disk = false)
{
    // Both spies are attached before load(), so a signal sent from within load() itself is counted
    // too.
    QSignalSpy loaded(&loader, &RemotePictureLoader::loaded);
    QSignalSpy failed(&loader, &RemotePictureLoader::failed);
    loader.load(url, disk);
    if (!QTest::qWaitFor([&] { return loaded.size() + failed.size() > 0; }, 5000))
        return false;
    return loaded.size() == 1;
}

} // namespace

class TestRemotePictures : public QObject {
    Q_OBJECT
private slots:
    void acceptedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://cdn.example.test/a.png" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/a.png" << true;
        QTest::newRow("http localhost") << "http://localhost/a.png" << true;
        QTest::newRow("http elsewhere") << "http://cdn.example.test/a.png" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("qrc") << "qrc:/qt/qml/Olvex/Shared/a.png" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("no host") << "https:///a.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void acceptedAddresses()
    {
        QFETCH(QString, address);
        QTEST(RemotePictureLoader::acceptedUrl(address).has_value(), "accepted");
    }

    void tokenOnlyForTheApiOriginAndCachedInMemory()
    {
        Servers s;
        RemotePictureLoader loader(s.options());
        const QUrl own(s.api.baseUrl() + "/pictures/a.png");
        const QUrl foreign(s.other.baseUrl() + "/pictures/b.png");
        QVERIFY(loads(loader, own));
        QVERIFY(loads(loader, foreign));
        QCOMPARE(loader.cached(own).size(), QSize(4, 2));
        // Both servers got one request each, so first() is the request of the load above it.
        QCOMPARE(s.api.requests().first().header("Authorization"), QByteArray("Bearer secret-token"));
        QVERIFY(s.other.requests().first().header("Authorization").isEmpty());

        // This load is not awaited through a signal. The 50 ms give a wrongly sent second request
        // time to arrive, and the count of 1 shows that none did.
        loader.load(own);
        QTest::qWait(50);
        QCOMPARE(s.api.requests().size(), 1);
    }

    void redirectsNeverCarryTheTokenElsewhere()
    {
        Servers s;
        const QString foreign = s.other.baseUrl() + "/pictures/b.png";
        // The first hop goes to the API origin, where the token belongs; the Location then points
        // to the other origin. The load has to fail there rather than go on.
        s.api.route("GET", "/moved", [foreign](Standin &, const Request &) {
            return Reply::text({}, 302).withHeader("Location", foreign.toUtf8());
        });
        s.other.route("GET", "/moved", [foreign](Standin &, const Request &) {
            return Reply::text({}, 302).withHeader("Location", "/pictures/c.png");
        });
        RemotePictureLoader loader(s.options());
        QVERIFY(!loads(loader, QUrl(s.api.baseUrl() + "/moved")));
        // This has to come before the next load, which does contact the other server and would
        // fill its request list.
        QVERIFY(s.other.requests().isEmpty());
        // Without a token a redirect within the other origin is followed.
        QVERIFY(loads(loader, QUrl(s.other.baseUrl() + "/moved")));
        // Nothing that is not an image is kept.
        s.other.route("GET", "/text", [](Standin &, const Request &) { return Reply::text("hello"); });
        QVERIFY(!loads(loader, QUrl(s.other.baseUrl() + "/text")));
        QVERIFY(loader.cached(QUrl(s.other.baseUrl() + "/text")).isNull());
    }

    void diskCacheUnderTheHashOfTheAddress()
    {
        Servers s;
        const QUrl url(s.other.baseUrl() + "/pictures/photo.png?size=large");
        {
            // The inner scope destroys the first loader and its memory cache, so the second loader
            // can have the picture only from disk or from the network.
            RemotePictureLoader loader(s.options());
            QVERIFY(loads(loader, url, true));
        }
        // The file name is the SHA-256 of the whole encoded address as 64 lower-case hex digits.
        // The query is part of it, so "?size=large" and another size would be kept as separate
        // files.
        const QString name = QString::fromLatin1(
            QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex());
        QVERIFY(QFile::exists(s.cache.path() + "/pictures/" + name));
        QCOMPARE(s.other.requests().size(), 1);

        // A new run reads it from disk.
        RemotePictureLoader again(s.options());
        QVERIFY(loads(again, url, true));
        QCOMPARE(s.other.requests().size(), 1);
    }

    // The folder holds pictures of the user's messages: only the user may look into it, also
    // when an earlier run left it open to others.
    void diskCacheFolderIsTheUsersOnly_data()
    {
        QTest::addColumn<bool>("existsOpen");
        QTest::newRow("made anew") << false;
        QTest::newRow("left open to all") << true;
    }
    void diskCacheFolderIsTheUsersOnly()
    {
        QFETCH(bool, existsOpen);
        Servers s;
        const QString folder = s.options().cacheDir;
        // The folder is made beforehand with all nine permission bits set, as a loader would find
        // it after an earlier run. In the other row the loader has to create it.
        if (existsOpen) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, ownerOnly | othersAny));
        }
        RemotePictureLoader loader(s.options());
        QVERIFY(loads(loader, QUrl(s.other.baseUrl() + "/pictures/a.png"), true));
        // Read only after a load with the disk cache on, when the loader has had to use the
        // folder. QFileInfo also reports flags for the current user, so the value is masked before
        // each comparison.
        const QFile::Permissions permissions = QFileInfo(folder).permissions();
        QCOMPARE(permissions & ownerOnly, ownerOnly);
        QCOMPARE(permissions & othersAny, QFile::Permissions());
    }

    // Sign-out empties the cache, on disk and in memory; a download that ends afterwards does
    // not put its picture back.
    void clearEmptiesTheCache()
    {
        Servers s;
        RemotePictureLoader loader(s.options());
        const QUrl kept(s.other.baseUrl() + "/pictures/a.png");
        const QUrl late(s.other.baseUrl() + "/pictures/late.png");
        QVERIFY(loads(loader, kept, true));
        // Without this the final check for an empty folder would pass even if nothing had ever
        // been written.
        QVERIFY(!QDir(s.options().cacheDir).isEmpty());
        Fault slow { "GET", "/pictures/{name}", std::nullopt };
        // The delay keeps the download of `late` running while clear() does its work. It is
        // injected after `kept` was loaded, so that load is not slowed.
        slow.delay = std::chrono::milliseconds(300);
        s.other.injectFault(slow);
        // Made after the first load, so these spies see only the outcome of `late`.
        QSignalSpy loaded(&loader, &RemotePictureLoader::loaded);
        QSignalSpy failed(&loader, &RemotePictureLoader::failed);
        loader.load(late, true);

        QVERIFY(!olvex::testing::settle(loader.clear()).failure);
        QVERIFY(loader.cached(kept).isNull());
        // Loaded or failed are both acceptable for a download overtaken by clear(); what counts is
        // that it ends, and that it ends once.
        QVERIFY(QTest::qWaitFor([&] { return loaded.size() + failed.size() == 1; }, 5000));
        QVERIFY(loader.cached(late).isNull());
        // A write to disk could still follow the signal, so the folder is looked at a little
        // later.
        QTest::qWait(100);
        const QDir folder(s.options().cacheDir);
        QVERIFY2(!folder.exists() || folder.isEmpty(), qPrintable(folder.entryList(QDir::Files).join(", ")));
    }

    // Past 20 MB a picture is given up before it is all in memory.
    void oversizedPictures_data()
    {
        // `maxGrowth` is in bytes. A declared size can be refused before the body is read, hence
        // only 6 MB; without one the loader has to receive up to the 20 MB limit first, and 32 MB
        // leaves 12 MB of slack.
        QTest::addColumn<bool>("declared");
        QTest::addColumn<qint64>("maxGrowth");
        constexpr qint64 mb = 1024 * 1024;
        QTest::newRow("declared too large") << true << 6 * mb;
        QTest::newRow("streamed past the limit") << false << 32 * mb;
    }
    void oversizedPictures()
    {
        QFETCH(bool, declared);
        QFETCH(qint64, maxGrowth);
        Servers s;
        s.other.route("GET", "/huge.jpg", [declared](Standin &, const Request &) {
            // The body of 80 MB is far above both bounds, so a loader that buffered all of it
            // could not pass.
            return Reply::stream(80 * 1024 * 1024, "image/jpeg", declared);
        });
        RemotePictureLoader loader(s.options());
        // Created after the servers and the loader, so that their own setup does not count as
        // growth.
        olvex::testing::PeakMemory memory;
        QVERIFY(!loads(loader, QUrl(s.other.baseUrl() + "/huge.jpg"), true));
        QVERIFY2(memory.growth() < maxGrowth, qPrintable(QString("grew by %1 bytes").arg(memory.growth())));
    }

    // A phone photo is decoded at display size, kept in memory and not fetched again.
    void largePhotoIsKeptAtDisplaySize()
    {
        Servers s;
        const QByteArray photo = olvex::testing::phonePhoto();
        s.other.route("GET", "/photo.jpg",
            [photo](Standin &, const Request &) { return Reply::bytes(photo, "image/jpeg"); });
        RemotePictureLoader loader(s.options());
        const QUrl url(s.other.baseUrl() + "/photo.jpg");
        // The spies inside loads() are gone when it returns, so this one keeps the signal's
        // arguments; the second of them is the decoded image.
        QSignalSpy loaded(&loader, &RemotePictureLoader::loaded);
        QVERIFY(loads(loader, url));
        QCOMPARE(loaded.first().at(1).value<QImage>().size(), QSize(2048, 1536));
        QCOMPARE(loader.cached(url).size(), QSize(2048, 1536));
        loader.load(url);
        QTest::qWait(50);
        QCOMPARE(s.other.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRemotePictures)
#include "test_remote_pictures.moc"
