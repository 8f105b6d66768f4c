/*
 * Checks that reading, saving and clearing each end in a PluginError with a readable text when no
 * keyring can be reached, and that they do so quickly. The data rows pick the call by number and
 * give the full message expected.
 */
#include "core/storage/secure_storage_service.h"

#include <keychain_secure_storage.h>
#include <olvex/test/settle.h>

#include <QElapsedTimer>
#include <QTest>

using namespace olvex;
using olvex::testing::await;

// Runs on a session bus address that leads nowhere (set by the test's environment).
class TestKeychainUnavailable : public QObject {
    Q_OBJECT
private slots:
    void everyCallFailsClearly_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("expected");
        const QString reason = QStringLiteral(": no keyring service answers on this desktop.");
        QTest::newRow("read") << 0 << "Your saved session could not be read from the system keyring" + reason;
        QTest::newRow("write") << 1 << "Your session could not be saved in the system keyring" + reason;
        QTest::newRow("clear") << 2 << "Your session could not be removed from the system keyring" + reason;
    }

    void everyCallFailsClearly()
    {
        QFETCH(int, operation);
        QFETCH(QString, expected);
        plugins::KeychainSecureStorage keychain(QStringLiteral("olvex-test-unavailable"));
        SecureStorageService store(keychain);
        QElapsedTimer clock;
        clock.start();
        try {
            if (operation == 0)
                await(store.getToken());
            else if (operation == 1)
                await(store.saveToken("access-1"));
            else
                await(store.clearAll());
            // Reached only if the chosen call returned normally; QFAIL records the failure and
            // leaves the function.
            QFAIL("a keychain call succeeded without a keychain");
        } catch (const platform::PluginError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), expected);
        }
        // The bound lies well below the 10 s that await allows, so a call that merely hangs until
        // that limit cannot pass as a clear failure.
        QVERIFY(clock.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "test_keychain_unavailable.moc"
