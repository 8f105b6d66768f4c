/*
 * Checks the sentence keyringFailureText makes from an operation, an error code and the raw
 * message. The operation picks the opening words, and the reason after the colon comes from the
 * error code or, where the code is just OtherError, from the message text. Messages with no
 * wording of their own are passed on without object paths and D-Bus error names.
 */
#include <keyring_failure_text.h>

#include <qt6keychain/keychain.h>

#include <QTest>

using olvex::plugins::keyringFailureText;
using olvex::plugins::KeyringOperation;

// Lets the enum travel in a QVariant, which the test table's column and QFETCH need. The macro has
// to stand at global scope, hence the fully qualified name.
Q_DECLARE_METATYPE(olvex::plugins::KeyringOperation)

class TestKeyringFailureText : public QObject {
    Q_OBJECT
private slots:
    void aPersonReadsWhatWentWrong_data()
    {
        QTest::addColumn<KeyringOperation>("operation");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // Ends in a colon and a space, so a row's expected text is this opening plus a reason that
        // starts in lower case.
        const QString saved = QStringLiteral("Your session could not be saved in the system keyring: ");
        const QString noService = QStringLiteral("no keyring service answers on this desktop.");
        const QString cancelled
            = QStringLiteral("the keyring was not unlocked (its password prompt was cancelled).");
        // The messages qtkeychain gives, as seen with gnome-keyring on a session bus.
        QTest::newRow("no backend") << KeyringOperation::Write << int(QKeychain::NoBackendAvailable) << ""
                                    << saved + noService;
        // OtherError says nothing about the cause, so the message alone has to lead to the same
        // reason as NoBackendAvailable in the row above.
        QTest::newRow("no Secret Service on the bus")
            << KeyringOperation::Read << int(QKeychain::OtherError)
            << "The name org.freedesktop.secrets was not provided by any .service files"
            << "Your saved session could not be read from the system keyring: " + noService;
        QTest::newRow("no session bus")
            << KeyringOperation::Delete << int(QKeychain::OtherError)
            << "Could not connect: No such file or directory"
            << "Your session could not be removed from the system keyring: " + noService;
        // The message has typographic quotes around the path, so it is built with fromUtf8.
        QTest::newRow("no default collection (its creation cancelled)")
            << KeyringOperation::Write << int(QKeychain::OtherError)
            << QString::fromUtf8("Object does not exist at path “/org/freedesktop/secrets/collection/login”")
            << saved + "there is no unlocked default keyring to keep it in.";
        QTest::newRow("prompt dismissed") << KeyringOperation::Write << int(QKeychain::OtherError)
                                          << "Prompt dismissed" << saved + cancelled;
        // Same reason as the dismissed prompt, but reached with a different error code.
        QTest::newRow("denied by the user") << KeyringOperation::Write << int(QKeychain::AccessDeniedByUser)
                                            << "Access denied by user" << saved + cancelled;
        QTest::newRow("locked collection, its path named")
            << KeyringOperation::Write << int(QKeychain::OtherError)
            << "Cannot create an item in a locked collection /org/freedesktop/secrets/collection/login"
            << saved + "the keyring is locked.";
        QTest::newRow("access denied") << KeyringOperation::Write << int(QKeychain::AccessDenied)
                                       << "Access denied" << saved + "the keyring denied access.";
        // The path goes together with its quotes and the space before it, and a full stop is
        // added: "Failed to read item “…”: I/O error" becomes "Failed to read item: I/O error."
        QTest::newRow("another message, a quoted path in it")
            << KeyringOperation::Write << int(QKeychain::OtherError)
            << QString::fromUtf8(
                   "Failed to read item “/org/freedesktop/secrets/collection/login/12”: I/O error")
            << saved + "Failed to read item: I/O error.";
        // Both ends are trimmed: the "GDBus.Error:…NoReply: " prefix and the path in parentheses,
        // which leaves one sentence with a single full stop.
        QTest::newRow("a D-Bus error name") << KeyringOperation::Write << int(QKeychain::OtherError)
                                            << "GDBus.Error:org.freedesktop.DBus.Error.NoReply: Did not "
                                               "receive a reply (/org/freedesktop/secrets/aliases/default)"
                                            << saved + "Did not receive a reply.";
        // Once the path is removed no text remains, so a general reason stands in and the sentence
        // does not break off after the colon.
        QTest::newRow("nothing but a path")
            << KeyringOperation::Write << int(QKeychain::OtherError)
            << "/org/freedesktop/secrets/collection/login" << saved + "the keyring refused it.";
    }
    void aPersonReadsWhatWentWrong()
    {
        QFETCH(KeyringOperation, operation);
        QFETCH(int, error);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(keyringFailureText(operation, error, message), expected);
    }
};

QTEST_GUILESS_MAIN(TestKeyringFailureText)
#include "tst_keyring_failure_text.moc"
