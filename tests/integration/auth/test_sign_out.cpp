/*
 * Signs a user out through AuthController::logout and checks what ran, in which order, and what is
 * left behind. Each test stores a session, lets the controller settle and then runs the logout.
 * Steps, where a test needs them, are set before that, by reading the router provider or through
 * setSignOutSteps. Recorder steps write the state of the server's log and of the keychain into
 * their event text, so comparing one list of strings checks order and timing together.
 */
#include "auth_fixture.h"

#include "features/app_shell/router/app_router.h"
#include "features/app_shell/sign_out/app_sign_out_steps.h"
#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/sip/presentation/sip_controller.h"
#include "shared/pictures/remote_picture_loader.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>

using namespace olvex;
using namespace olvex::standin;
using namespace olvex::testing;

namespace {

const QString logoutPath = QStringLiteral("/api/v1/mobile/auth/logout");

// Sign-out steps standing in for the features that are not built yet; each records that it
// ran and what the server and the keychain looked like at that moment.
struct Recorder {
    QStringList events;
    QString failing; // the step that fails

    // The returned step refers to this recorder, the server and the keychain without copying them,
    // so all three must outlive the sign-out that runs it.
    SignOutStep step(const QString &name, Standin &server, RefusingKeychain &keychain,
        SignOutStep::Wait wait = SignOutStep::Wait::Await)
    {
        return { name + QStringLiteral(" failed: "),
            [this, name, &server, &keychain]() -> QCoro::Task<void> {
                // A logged logout request counts as told. A step before the server call therefore
                // records just "push", and a reset after it records "conversations after server
                // after clearing" once the token is gone too.
                const bool told = !server.requests("POST", logoutPath).isEmpty();
                events << QStringLiteral("%1%2%3").arg(name, told ? " after server" : "",
                    keychain.items.contains("auth_token") ? "" : " after clearing");
                // The event is appended before this check, so a failing step still shows in the
                // list. An empty name matches no step, and nothing fails.
                if (failing == name)
                    throw std::runtime_error("step failed");
                // Makes the lambda a coroutine, so the throw above is stored in the returned task
                // and surfaces where that task is awaited.
                co_return;
            },
            wait };
    }
};

} // namespace

class TestSignOut : public QObject {
    Q_OBJECT
private slots:
    void stepsRunInOrderWhateverFails_data()
    {
        // A non-empty name must equal that of a recorder step; with a misspelt one nothing would
        // fail and the row would still pass.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("nothing fails") << "" << false;
        QTest::newRow("real-time channel") << "channel" << false;
        QTest::newRow("telephony") << "telephony" << false;
        QTest::newRow("push") << "push" << false;
        QTest::newRow("a reset") << "conversations" << false;
        QTest::newRow("network down") << "" << true;
    }

    void stepsRunInOrderWhateverFails()
    {
        QFETCH(QString, failing);
        QFETCH(bool, serverDown);
        AuthFixture f;
        f.storeSession();
        f.keychain->items.insert("device_id", "olvex-1234");
        f.keychain->items.insert("sip_config", "x");
        f.preferences->values.insert("last_called_number", "5551234");
        AuthController &auth = f.settledController();
        QCOMPARE(auth.state().kind, AuthKind::Authenticated);

        Recorder recorder { {}, failing };
        SignOutSteps steps = appSignOutSteps(*f.container);
        // Replaces the application's steps before the server call but keeps its resets, with one
        // recorder step put in front of them and one behind.
        steps.beforeServer = {
            recorder.step("channel", f.server, *f.keychain, SignOutStep::Wait::Detach),
            recorder.step("telephony", f.server, *f.keychain),
            recorder.step("push", f.server, *f.keychain),
        };
        steps.resets.prepend(recorder.step("conversations", f.server, *f.keychain));
        steps.resets.append(recorder.step("last", f.server, *f.keychain));
        auth.setSignOutSteps(steps);
        if (serverDown)
            f.server.stop();

        QList<AuthKind::Value> seen;
        // Connected after the controller has settled, so the list holds the logout's changes and
        // not those of the session check.
        connect(&auth, &AuthController::stateChanged, this, [&] { seen.append(auth.state().kind); });
        QVERIFY(!failureIn(auth.logout()));

        QCOMPARE(seen, (QList<AuthKind::Value> { AuthKind::Loading, AuthKind::Unauthenticated }));
        const QString told = serverDown ? "" : " after server";
        // "channel" comes first although it is detached, because a QCoro task runs at once up to
        // its first suspension and this one has none. With the server down the fourth entry reads
        // "conversations after clearing".
        QCOMPARE(recorder.events,
            (QStringList { "channel", "telephony", "push", "conversations" + told + " after clearing",
                "last" + told + " after clearing" }));
        QCOMPARE(f.keychain->items.keys(), QStringList { "device_id" });
        QVERIFY(!f.preferences->values.contains("last_called_number"));
        // A stopped server has logged no request, and constFirst must not be called on an empty
        // list.
        if (!serverDown)
            QCOMPARE(f.server.requests("POST", logoutPath).constFirst().json(),
                (QJsonObject { { "device_id", "olvex-1234" } }));
    }

    void withoutDeviceIdTheServerCallHasNoBody()
    {
        // The router provider is not read here, so the application's push step is not installed
        // and no device id is made before the server call.
        AuthFixture f;
        const Session session = f.storeSession();
        AuthController &auth = f.settledController();
        QVERIFY(!failureIn(auth.logout()));
        const Request sent = f.server.requests("POST", logoutPath).constFirst();
        QVERIFY(sent.body.isEmpty());
        QCOMPARE(sent.bearerToken(), std::optional<QString>(session.token));
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
    }

    // With the application's own steps: the push step makes the device id that the server
    // sign-out then carries, and the id survives the sign-out.
    void firstSignOutCreatesTheDeviceIdAndSendsIt()
    {
        AuthFixture f;
        f.storeSession();
        f.container->read(routerProvider); // installs the application's sign-out steps
        AuthController &auth = f.settledController();
        QVERIFY(!failureIn(auth.logout()));
        const QString deviceId = f.keychain->items.value("device_id");
        QVERIFY2(deviceId.startsWith("olvex-"), qPrintable(deviceId));
        QCOMPARE(f.server.requests("POST", logoutPath).constFirst().json(),
            (QJsonObject { { "device_id", deviceId } }));
        QCOMPARE(f.keychain->items.keys(), QStringList { "device_id" });
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
    }

    // The application's own steps drop the signed-in user's data and the telephone, in this
    // order, after the server was told.
    void signOutDropsTheSignedInProvidersInOrder()
    {
        AuthFixture f;
        f.storeSession();
        f.container->read(routerProvider); // installs the application's sign-out steps
        AuthController &auth = f.settledController();
        QCOMPARE(auth.state().kind, AuthKind::Authenticated);
        // Built, as the signed-in screens build them.
        f.container->read(conversationsProvider);
        f.container->read(recentCallsProvider);
        f.container->read(sipControllerProvider);
        QStringList dropped;
        // The suffix is decided at the moment of each invalidation, so a provider dropped too
        // early is recorded under its bare name.
        connect(f.container.get(), &ProviderContainer::invalidated, this, [&](const QString &name) {
            dropped << name + (f.server.requests("POST", logoutPath).isEmpty() ? "" : " after server");
        });

        QVERIFY(!failureIn(auth.logout()));
        const QStringList watched { conversationsProvider.name() + " after server",
            recentCallsProvider.name() + " after server", sipControllerProvider.name() + " after server" };
        QStringList seen;
        // Keeps the expected names in the order they came. A provider dropped before the server
        // call lacks the suffix and leaves the list too short; one dropped twice after it makes
        // the list too long.
        for (const QString &name : std::as_const(dropped)) {
            if (watched.contains(name))
                seen << name;
        }
        QCOMPARE(seen, watched);
    }

    // Pictures of the user's messages do not outlive the sign-out on disk.
    void signOutEmptiesThePictureCache()
    {
        AuthFixture f;
        QTemporaryDir caches;
        f.registry.registerPlugin<platform::AppDirectories>(
            std::make_shared<FixedAppDirectories>(caches.path()));
        f.server.route("GET", "/media/mms/{file}", [](Standin &, const Request &) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return Reply::bytes(png, "image/png");
        });
        f.storeSession();
        f.container->read(routerProvider); // installs the application's sign-out steps
        AuthController &auth = f.settledController();
        auto &pictures = f.container->read(remotePictureLoaderProvider);
        QSignalSpy loaded(&pictures, &RemotePictureLoader::loaded);
        pictures.load(QUrl(f.server.baseUrl() + "/media/mms/photo.png"), true);
        QVERIFY(loaded.wait(5000));
        const QDir folder(caches.path() + "/pictures");
        // Without a file here, the empty folder after the sign-out would prove nothing.
        QCOMPARE(folder.entryList(QDir::Files).size(), 1);

        QVERIFY(!failureIn(auth.logout()));
        QVERIFY2(
            folder.entryList(QDir::Files).isEmpty(), qPrintable(folder.entryList(QDir::Files).join(", ")));
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
    }

    void keychainRefusalIsPassedOnAfterEveryStep()
    {
        AuthFixture f;
        f.storeSession();
        f.preferences->values.insert("last_called_number", "5551234");
        AuthController &auth = f.settledController();
        Recorder recorder;
        SignOutSteps steps = appSignOutSteps(*f.container);
        steps.resets.append(recorder.step("reset", f.server, *f.keychain));
        auth.setSignOutSteps(steps);
        f.keychain->refuseRemoval = true;

        const std::exception_ptr failure = failureIn(auth.logout());
        QVERIFY(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const platform::PluginError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("The keychain refused the deletion"));
        }
        // The text lacks " after clearing" because the refused removal left auth_token in the
        // keychain, yet the reset still ran.
        QCOMPARE(recorder.events, QStringList { "reset after server" });
        QVERIFY(!f.preferences->values.contains("last_called_number"));
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
    }

    void detachedStepIsNotWaitedFor()
    {
        AuthFixture f;
        f.storeSession();
        AuthController &auth = f.settledController();
        bool finished = false;
        SignOutSteps steps;
        steps.beforeServer = { { "slow channel failed: ",
            [&finished]() -> QCoro::Task<void> {
                QTimer timer;
                timer.start(300);
                // Suspends the step, which lets the logout go on. The timer lives in the
                // coroutine's frame until it fires.
                co_await timer;
                finished = true;
            },
            SignOutStep::Wait::Detach } };
        auth.setSignOutSteps(steps);
        QVERIFY(!failureIn(auth.logout()));
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
        // Holds as long as the logout takes less than the timer's 300 ms; had it waited for the
        // step, the flag would be true.
        QVERIFY(!finished);
        // Waiting also keeps the local flag alive until the step has written to it; returning
        // earlier would leave the step with a dangling reference.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 3000);
    }
};

QTEST_GUILESS_MAIN(TestSignOut)
#include "test_sign_out.moc"
