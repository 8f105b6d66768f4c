#include "signed_in_standin.h"
#include <olvex/test/settle.h>

#include "features/settings/data/settings_api.h"
#include "features/settings/presentation/providers/dnd_notifier.h"
#include "features/settings/presentation/providers/settings_controller.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

using olvex::testing::failureOf;

using namespace olvex;
using standin::Fault;

namespace {

const QString preferencesPath = QStringLiteral("/api/v1/mobile/me/preferences");
const QString sessionsPath = QStringLiteral("/api/v1/mobile/me/profile/sessions");
const QString presencePath = QStringLiteral("/api/v1/mobile/me/presence");
const QString dndPath = QStringLiteral("/api/v1/mobile/me/presence/dnd");

// Narrows the fault to one method on one path, so a change can succeed while the reload after it
// fails, or the other way round. Cases that fill in a Fault themselves and leave the method out do
// not narrow it that way.
Fault failing(const char *method, const QString &path, int status = 500)
{
    Fault fault;
    fault.method = method;
    fault.path = path;
    fault.status = status;
    return fault;
}

// Keeps the list's order, so comparisons check the order of the sessions as well.
QList<qint64> ids(const QList<Session> &sessions)
{
    QList<qint64> out;
    for (const Session &s : sessions)
        out.append(s.id);
    return out;
}

} // namespace

// The settings controller and the DND notifier over real HTTP against the stand-in.
class TestSettingsAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInStandin> m_env;
    // Asks the container anew on every call. After an invalidate this gives the rebuilt
    // controller, whereas a reference kept from before may point to a deleted one.
    SettingsController &settings() { return m_env->container->read(settingsProvider); }
    QList<standin::Request> log(const char *method, const QString &path)
    {
        return m_env->standin.requests(method, path);
    }

private slots:
    void init()
    {
        // Signing in puts the tokens straight into the keychain and sends nothing, so the request
        // log is empty when a case begins.
        m_env = std::make_unique<SignedInStandin>();
        QVERIFY(m_env->start());
    }
    void cleanup() { m_env.reset(); }

    void freshStateLoadsNothing()
    {
        const SettingsState &state = settings().state();
        QVERIFY(!state.isLoading);
        QVERIFY(!state.preferences);
        QVERIFY(state.sessions.isEmpty());
        QVERIFY(!state.isLoadingSessions);
        // Reading the provider must not fetch anything by itself; loading starts on request.
        QVERIFY(m_env->standin.requests().isEmpty());
    }

    void loadPreferencesShowsBusyThenTheServersValues()
    {
        Fault slow;
        slow.path = preferencesPath;
        slow.delay = std::chrono::milliseconds(100);
        m_env->standin.injectFault(slow);
        auto task = settings().loadPreferences();
        // The task runs up to its first suspension as soon as it is called, so the flag is already
        // set here, before any event has been handled. The delay keeps the answer away in the
        // meantime.
        QVERIFY(settings().state().isLoading);
        QCoro::waitFor(std::move(task));
        QVERIFY(!settings().state().isLoading);
        // The server's values for a new user equal a default-constructed UserPreferences.
        QCOMPARE(settings().state().preferences, UserPreferences {});
    }

    void preferenceChangeIsPatchedThenReloaded()
    {
        // Names just one nested field. The server merges it, so `sound` turns false while `push`
        // keeps its value, and the state below comes from the GET that follows the PATCH.
        QJsonObject partial { { "notifications", QJsonObject { { "sound", false } } } };
        QVERIFY(QCoro::waitFor(settings().updatePreferences(partial)));
        const auto patches = log("PATCH", preferencesPath);
        QCOMPARE(patches.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(patches.first().body).object(), partial);
        QCOMPARE(log("GET", preferencesPath).size(), 1);
        QVERIFY(settings().state().preferences);
        QCOMPARE(settings().state().preferences->sound, false);
        QCOMPARE(settings().state().preferences->push, true);
        QVERIFY(!settings().state().isLoading);
    }

    // The data already loaded survives every failure; only the result and the flags tell.
    void failuresKeepLoadedPreferences_data()
    {
        QTest::addColumn<QByteArray>("failingMethod");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("reloads");
        // A refused PATCH ends the update: false, and no GET. When only the reload is refused the
        // change is already saved, so the answer is true with one GET in the log.
        QTest::newRow("patch refused") << QByteArray("PATCH") << false << 0;
        QTest::newRow("reload refused after patch") << QByteArray("GET") << true << 1;
    }

    void failuresKeepLoadedPreferences()
    {
        QFETCH(QByteArray, failingMethod);
        QFETCH(bool, result);
        QFETCH(int, reloads);
        QCoro::waitFor(settings().loadPreferences());
        // A copy, not a reference, because the update may replace the state it is compared with.
        const UserPreferences before = *settings().state().preferences;
        // Forgets the GET of the first load, which would otherwise be counted as a reload.
        m_env->standin.clearLog();
        m_env->standin.injectFault(failing(failingMethod.constData(), preferencesPath));

        QCOMPARE(
            QCoro::waitFor(settings().updatePreferences(QJsonObject { { "auto_answer", true } })), result);
        QCOMPARE(log("GET", preferencesPath).size(), reloads);
        QCOMPARE(*settings().state().preferences, before);
        QVERIFY(!settings().state().isLoading);
    }

    void unreadableReloadKeepsEarlierPreferences()
    {
        // Sets a value through the server first, so that there is something to lose when the next
        // load brings broken JSON.
        QCoro::waitFor(settings().updatePreferences(QJsonObject { { "auto_answer", true } }));
        QVERIFY(settings().state().preferences->autoAnswer);
        Fault broken;
        broken.path = preferencesPath;
        broken.malformedJson = true;
        m_env->standin.injectFault(broken);
        // loadPreferences() has to deal with the unreadable answer itself: an exception leaving
        // the task would keep waitFor from returning.
        QCoro::waitFor(settings().loadPreferences());
        QVERIFY(settings().state().preferences->autoAnswer);
        QVERIFY(!settings().state().isLoading);
    }

    void sessionsLoadAndRevoke()
    {
        QCoro::waitFor(settings().loadSessions());
        QCOMPARE(ids(settings().state().sessions), (QList<qint64> { 31, 32, 33 }));
        QCOMPARE(settings().state().sessions.at(2).name, QStringLiteral("Unknown Device"));
        QVERIFY(settings().state().sessions.at(0).isCurrent);

        QVERIFY(QCoro::waitFor(settings().revokeSession(32)));
        // The session's id is part of the path, so a fault or a log query on sessionsPath with GET
        // does not touch the revoke request.
        QCOMPARE(log("DELETE", sessionsPath + "/32").size(), 1);
        QCOMPARE(ids(settings().state().sessions), (QList<qint64> { 31, 33 }));
        QVERIFY(!settings().state().isLoadingSessions);
    }

    void revokeFailureRenotifiesWithTheSameList()
    {
        QCoro::waitFor(settings().loadSessions());
        QSignalSpy changed(&settings(), &SettingsController::stateChanged);
        // 404 is a session id that is not in the list, not a status code. The refusal still emits
        // stateChanged exactly once, with the list unchanged, so that a view can restore a row it
        // has already taken away.
        QVERIFY(!QCoro::waitFor(settings().revokeSession(404)));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(ids(settings().state().sessions), (QList<qint64> { 31, 32, 33 }));
    }

    void revokeCountsWhenOnlyTheReloadFails()
    {
        QCoro::waitFor(settings().loadSessions());
        // Injected after the first load, so it hits just the GET that follows the DELETE. The
        // session is revoked and the call answers true, but 33 stays in the list because the list
        // is refreshed by reloading alone.
        m_env->standin.injectFault(failing("GET", sessionsPath));
        QVERIFY(QCoro::waitFor(settings().revokeSession(33)));
        QCOMPARE(ids(settings().state().sessions), (QList<qint64> { 31, 32, 33 })); // until the next load
        QVERIFY(!settings().state().isLoadingSessions);
    }

    void passwordAndProfileResults_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("result");
        QTest::newRow("accepted") << "harbor-demo-1"
                                  << "new-harbor-9" << true;
        QTest::newRow("wrong current password") << "guess"
                                                << "new-harbor-9" << false;
        // No check of its own: a different confirmation is sent as typed and refused by the server.
        QTest::newRow("confirmation differs") << "harbor-demo-1"
                                              << "new-harbor-8" << false;
    }

    void passwordAndProfileResults()
    {
        QFETCH(QString, current);
        QFETCH(QString, confirmation);
        QFETCH(bool, result);
        QCOMPARE(
            QCoro::waitFor(settings().updatePassword(current, QStringLiteral("new-harbor-9"), confirmation)),
            result);
        // One request goes out in every row, the refused ones included, so the verdict is the
        // server's.
        const auto puts = log("PUT", "/api/v1/mobile/me/profile/password");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(puts.first().body).object(),
            (QJsonObject { { "current_password", current }, { "password", "new-harbor-9" },
                { "password_confirmation", confirmation } }));
        QVERIFY(!settings().state().isLoading);
    }

    void profileSaveSendsAllFourFieldsAsGiven()
    {
        // Nothing is tidied up on the way: the spaces around the name stay, and the null QString
        // for the phone is sent as an empty string instead of being left out.
        QVERIFY(QCoro::waitFor(
            settings().updateProfile(" Alexa ", QStringLiteral("Morgan"), QString(), "alexa@olvex.test")));
        const auto puts = log("PUT", "/api/v1/mobile/me/profile");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(puts.first().body).object(),
            (QJsonObject { { "first_name", " Alexa " }, { "last_name", "Morgan" }, { "phone", "" },
                { "email", "alexa@olvex.test" } }));
        // A second save is refused with 422, the usual status for invalid fields. It must come
        // back as false and leave the busy flag cleared.
        m_env->standin.injectFault(failing("PUT", "/api/v1/mobile/me/profile", 422));
        QVERIFY(!QCoro::waitFor(settings().updateProfile("A", "B", "C", "D")));
        QVERIFY(!settings().state().isLoading);
    }

    void avatarUploadSendsOnePictureWithItsType()
    {
        // The upload looks at the bytes, so the case needs a picture that is really encoded;
        // made-up bytes are refused, as the next case shows.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));

        auto &api = m_env->container->read(settingsApiProvider);
        const QJsonObject answer
            = QCoro::waitFor(api.uploadProfileAvatar(QStringLiteral("my \"best\".png"), png));
        QVERIFY(
            answer.value("data").toObject().value("avatar_url").toString().startsWith("/storage/avatars/"));
        const auto posts = log("POST", "/api/v1/mobile/me/profile/avatar");
        QCOMPARE(posts.size(), 1);
        const auto parts = posts.first().formParts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().name, QStringLiteral("avatar"));
        QCOMPARE(parts.first().fileName,
            QStringLiteral("my %22best%22.png")); // quotes cannot break out of the header
        QCOMPARE(parts.first().contentType, QByteArray("image/png"));
        QCOMPARE(parts.first().data, png);
    }

    void avatarThatIsNoPictureSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::newRow("text") << QByteArray("just some notes\n") << "The file is not a picture";
        // Starts like a PNG and is uploaded as me.png, yet is refused: neither the name nor the
        // first few bytes are enough.
        QTest::newRow("png header only")
            << QByteArray("\x89PNG fake image bytes") << "The file is not a picture";
        // One byte over the limit, the smallest size that is refused for its length. These bytes
        // are no picture either, so the message also shows that the size is checked first.
        QTest::newRow("over 5 MB") << QByteArray(SettingsApi::avatarMaxBytes + 1, 'x')
                                   << "The picture is larger than 5 MB";
    }
    void avatarThatIsNoPictureSendsNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        auto &api = m_env->container->read(settingsApiProvider);
        const QString text = failureOf(api.uploadProfileAvatar(QStringLiteral("me.png"), bytes));
        // Compares the end only, which leaves room for a prefix in front of the message.
        QVERIFY2(text.endsWith(failure), qPrintable(text));
        // The refusal comes before anything is sent, so even a file that is too large costs no
        // traffic.
        QVERIFY(m_env->standin.requests().isEmpty());
    }

    void answerThatIsNotAnObjectFailsTheCall()
    {
        // The body is valid JSON, but an array where the API expects an object. The call has to
        // fail instead of passing on an empty object.
        m_env->standin.route("GET", presencePath, [](standin::Standin &, const standin::Request &) {
            return standin::Reply::json(QJsonArray { "dnd" });
        });
        auto &api = m_env->container->read(settingsApiProvider);
        QVERIFY(!failureOf(api.getPresence()).isNull());
    }

    void dndFollowsTheServer()
    {
        DndNotifier &dnd = m_env->container->read(dndStateProvider);
        // The first read of the provider starts a fetch by itself, unlike the settings controller,
        // which waits to be asked.
        QVERIFY(dnd.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isLoading(), 5000);
        QVERIFY(!dnd.isDnd());

        QCoro::waitFor(dnd.setDnd(true));
        QCOMPARE(log("POST", dndPath).size(), 1);
        // The task of setDnd() may end before the fetch that follows it, so flag and loading state
        // are awaited together.
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isDnd() && !dnd.isLoading(), 5000);
        // One GET came from the first read and one from the fetch after the change: the flag shows
        // what the server says, not what was asked for.
        QCOMPARE(log("GET", presencePath).size(), 2);

        QCoro::waitFor(dnd.setDnd(false));
        QCOMPARE(log("DELETE", dndPath).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isDnd() && !dnd.isLoading(), 5000);
    }

    void dndChangeFailureReachesTheCallerAndSkipsTheFetch()
    {
        DndNotifier &dnd = m_env->container->read(dndStateProvider);
        // The first fetch must be over before the fault goes in, so that the single GET counted
        // below is known to be that one.
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isLoading(), 5000);
        m_env->standin.injectFault(failing("POST", dndPath));
        QVERIFY(!failureOf(dnd.setDnd(true)).isNull());
        QCOMPARE(log("GET", presencePath).size(), 1);
        QVERIFY(!dnd.isDnd());
        // The failure belongs to the caller of setDnd(). The notifier keeps its last good value
        // and does not enter its error state.
        QVERIFY(!dnd.hasError());
    }

    void unreadablePresenceIsAnErrorShownAsOff()
    {
        // Here the answer is an object, but its status is a number instead of text. The route is
        // replaced before the provider is first read, since that read sends the request.
        m_env->standin.route("GET", presencePath, [](standin::Standin &, const standin::Request &) {
            return standin::Reply::json(QJsonObject { { "status", 1 } });
        });
        DndNotifier &dnd = m_env->container->read(dndStateProvider);
        QTRY_VERIFY_WITH_TIMEOUT(dnd.hasError(), 5000);
        QVERIFY(!dnd.isDnd());
    }

    // Sign-out drops the settings state; the DND flag stays until it changes.
    void resetStartsSettingsAfreshButKeepsDnd()
    {
        // Kept as a pointer so that its address can be compared after the reset, which proves that
        // the same notifier lives on and not an equal new one.
        DndNotifier *dnd = &m_env->container->read(dndStateProvider);
        QCoro::waitFor(dnd->setDnd(true));
        QTRY_VERIFY_WITH_TIMEOUT(dnd->isDnd(), 5000);
        QCoro::waitFor(settings().loadPreferences());
        QCoro::waitFor(settings().loadSessions());

        m_env->container->invalidate(settingsProvider);
        QVERIFY(!settings().state().preferences);
        QVERIFY(settings().state().sessions.isEmpty());
        QCOMPARE(&m_env->container->read(dndStateProvider), dnd);
        QVERIFY(dnd->isDnd());
    }

    void rebuiltApiRebuildsTheController()
    {
        QCoro::waitFor(settings().loadPreferences());
        QVERIFY(settings().state().preferences);
        // The controller is built on the API provider, so invalidating the API drops the
        // controller along with its loaded state.
        m_env->container->invalidate(settingsApiProvider);
        QVERIFY(!settings().state().preferences);
    }

    // A request still in flight when sign-out drops the controller must not touch it.
    void droppedControllerIgnoresLateAnswers()
    {
        Fault slow;
        slow.path = preferencesPath;
        slow.delay = std::chrono::milliseconds(150);
        m_env->standin.injectFault(slow);
        // A QPointer turns null when its object is deleted, which makes the end of the old
        // controller visible without touching it.
        QPointer<SettingsController> old = &settings();
        auto task = old->updatePreferences(QJsonObject { { "auto_answer", true } });
        // At this point the request is on its way and its answer is held back for 150 ms, so the
        // controller is dropped in the middle of its own task.
        m_env->container->invalidate(settingsProvider);
        QTRY_VERIFY_WITH_TIMEOUT(!old, 2000);
        // The task outlives its controller and still answers true because the server took the
        // change. The new controller read below must show nothing of the late answer.
        QVERIFY(QCoro::waitFor(std::move(task)));
        QVERIFY(!settings().state().preferences);
    }
};

// No GUI application is needed, since QImage can paint and encode without one.
QTEST_GUILESS_MAIN(TestSettingsAccount)
#include "tst_settings_account.moc"
