/*
 * Saves tokens, the user and the device id through SecureStorageService into a keychain on the
 * session bus and checks what arrives there. Some checks go through the same store, others read a
 * raw key such as auth_token with a keychain object, which pins the key names and the stored text.
 * The tests share one service name, so cleanup has to empty it after each of them for the next to
 * start without items.
 */
#include "core/models/user.h"
#include "core/storage/secure_storage_service.h"

#include <keychain_secure_storage.h>
#include <olvex/test/settle.h>

#include <QJsonDocument>
#include <QTest>
#include <QUuid>

using namespace olvex;
using olvex::plugins::KeychainSecureStorage;
using olvex::testing::await;

class TestKeychainStore : public QObject {
    Q_OBJECT

    // A fresh service name per run, so that runs never see each other's items.
    const QString m_service = "olvex-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The declaration order matters: the keychain is built from the name and the store from the
    // keychain, so moving either up would hand its constructor an object not yet built.
    KeychainSecureStorage m_keychain { m_service };
    SecureStorageService m_store { m_keychain };

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class; a variable that is set but empty counts as
        // no bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the session bus with gnome-keyring that scripts/test provides");
    }

    void cleanup()
    {
        await(m_store.clearAll());
        // clearAll leaves the device id in place, so it is removed on its own; otherwise it would
        // leak into the next test.
        await(m_keychain.remove(SecureStorageService::deviceIdKey));
    }

    void itemsLiveInTheKeychain()
    {
        await(m_store.saveToken("access-1"));
        await(m_store.saveRefreshToken("refresh-1"));
        await(m_store.saveDeviceId("olvex-6f1c2b7e-0d4a-4c8e-9a57-2f3b1d9e8c40"));

        // Another instance on the same service: nothing is answered from memory.
        KeychainSecureStorage other(m_service);
        QCOMPARE(await(other.read("auth_token")), std::optional<QString>("access-1"));
        QCOMPARE(await(other.read("refresh_token")), std::optional<QString>("refresh-1"));
        QCOMPARE(await(SecureStorageService(other).getDeviceId()),
            std::optional<QString>("olvex-6f1c2b7e-0d4a-4c8e-9a57-2f3b1d9e8c40"));

        await(m_store.saveToken("access-2"));
        QCOMPARE(await(m_store.getToken()), std::optional<QString>("access-2"));
    }

    void userIsStoredAsSnakeCaseJson()
    {
        const User user = User::fromJson(QJsonDocument::fromJson(
            R"({"id": 3, "email": "a@b.test", "first_name": "Ann", "tenant": {"id": 1, "name": "T"}})")
                                             .object());
        await(m_store.saveUserJson(user.toJson()));
        const std::optional<QString> raw = await(m_keychain.read("user_data"));
        // Leaves the test when nothing was stored, so that the dereference below has a value.
        QVERIFY(raw);
        const QJsonObject stored = QJsonDocument::fromJson(raw->toUtf8()).object();
        QCOMPARE(stored.value("first_name").toString(), QStringLiteral("Ann"));
        QCOMPARE(stored.value("tenant").toObject().value("name").toString(), QStringLiteral("T"));
        QCOMPARE(User::fromJson(stored), user);
    }

    void hasToken_data()
    {
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<bool>("expected");
        // An invalid QVariant means that nothing is saved at all, unlike the next row, which saves
        // an empty token; both must count as having none.
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("empty text") << QVariant(QString("")) << false;
        QTest::newRow("stored") << QVariant(QString("access-1")) << true;
    }

    void hasToken()
    {
        QFETCH(QVariant, token);
        QFETCH(bool, expected);
        if (token.isValid())
            await(m_store.saveToken(token.toString()));
        QCOMPARE(await(m_store.hasToken()), expected);
    }

    void clearAllKeepsTheDeviceId()
    {
        await(m_store.saveToken("access-1"));
        await(m_store.saveRefreshToken("refresh-1"));
        await(m_store.saveUserJson(QJsonObject { { "id", 1 } }));
        // Written straight to the keychain under its raw key, to show that clearAll removes this
        // item too.
        await(m_keychain.write("sip_config", "{}"));
        await(m_store.saveDeviceId("olvex-device"));

        await(m_store.clearAll());

        QCOMPARE(await(m_store.getToken()), std::nullopt);
        QCOMPARE(await(m_store.getRefreshToken()), std::nullopt);
        QCOMPARE(await(m_store.hasToken()), false);
        QCOMPARE(await(m_keychain.read("user_data")), std::nullopt);
        QCOMPARE(await(m_keychain.read("sip_config")), std::nullopt);
        QCOMPARE(await(m_store.getDeviceId()), std::optional<QString>("olvex-device"));
        await(m_store.clearAll()); // nothing left to delete is no failure
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "test_keychain_store.moc"
