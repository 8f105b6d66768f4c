#include "signed_in_standin.h"
#include <olvex/test/settle.h>

#include "features/notifications/data/push_token_api.h"

#include "core/network/api_client.h"

#include <keychain_secure_storage.h>

#include <QCoroTask>
#include <QTest>
#include <QUuid>

using olvex::testing::failureOf;

using namespace olvex;

// The device identifier in the system keychain (a real Secret Service): created once,
// found again by a later sign-out through a fresh store.
class TestDeviceIdKeychain : public QObject {
    Q_OBJECT

    SignedInStandin m_env;
    // A keychain service name of this run only, so no earlier run's item is found.
    const QString m_service
        = QStringLiteral("OlvexTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    void deviceIdIsCreatedOnceAndKept()
    {
        plugins::KeychainSecureStorage keychain(m_service);
        const QString probe = failureOf(keychain.read(QStringLiteral("probe")));
        if (!probe.isNull())
            QSKIP(qPrintable("no Secret Service in this session: " + probe));

        auto client = m_env.container->readShared(apiClientProvider);
        PushTokenApi first(client, std::make_shared<SecureStorageService>(keychain));
        const QString created = QCoro::waitFor(first.getOrCreateDeviceId());
        QVERIFY(created.startsWith("olvex-"));

        plugins::KeychainSecureStorage again(m_service);
        PushTokenApi second(client, std::make_shared<SecureStorageService>(again));
        QCOMPARE(QCoro::waitFor(second.getOrCreateDeviceId()), created);
        QCOMPARE(QCoro::waitFor(again.read(QString::fromLatin1(SecureStorageService::deviceIdKey))),
            std::optional<QString>(created));

        QVERIFY(failureOf(again.remove(QString::fromLatin1(SecureStorageService::deviceIdKey))).isNull());
    }
};

QTEST_GUILESS_MAIN(TestDeviceIdKeychain)
#include "tst_device_id_keychain.moc"
