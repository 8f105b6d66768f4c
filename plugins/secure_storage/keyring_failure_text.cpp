/*
 * Builds the user's sentence from a frame chosen by the operation and a reason put in place of its
 * %1. The reason comes from ordered tests on the error code and the lower-cased message, where the
 * first match wins. A message that no test recognises is shown in its own words, stripped of D-Bus
 * names.
 */
#include "keyring_failure_text.h"

#include <qt6keychain/keychain.h>

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace olvex::plugins {

namespace {

QString sentenceOf(KeyringOperation operation)
{
    switch (operation) {
    case KeyringOperation::Read:
        return QStringLiteral("Your saved session could not be read from the system keyring: %1");
    case KeyringOperation::Write:
        return QStringLiteral("Your session could not be saved in the system keyring: %1");
    case KeyringOperation::Delete:
        return QStringLiteral("Your session could not be removed from the system keyring: %1");
    }
    // Reached only by a value outside the enumeration; each sentence above needs its %1, or the
    // reason is lost.
    return {};
}

// The keyring's message without object paths ("/org/freedesktop/secrets/collection/login"),
// the quotes around them and D-Bus error names ("GDBus.Error:org.freedesktop.Secret.Error.IsLocked:").
QString withoutObjectNames(QString message)
{
    static const QRegularExpression objectNames(
        QStringLiteral(R"((?:GDBus\.Error:)?\borg\.freedesktop\.[\w.]+:?|[«"'“‘]?(?:/\w+){2,}/?[»"'”’]?)"));
    static const QRegularExpression emptyParentheses(QStringLiteral(R"(\(\s*\))"));
    static const QRegularExpression blankBeforePunctuation(QStringLiteral(R"(\s+([:;,.]))"));
    static const QRegularExpression edges(QStringLiteral(R"(^[\s:;,.-]+|[\s:;,-]+$)"));
    // Names go first, since removing them is what leaves empty parentheses and stray blanks.
    // "GDBus.Error:org.freedesktop.DBus.Error.Failed: Backend (/a/b) refused ." becomes "Backend
    // () refused .", then "Backend refused." A final full stop survives because the trailing half
    // of `edges` leaves it out.
    message.replace(objectNames, QString());
    message.replace(emptyParentheses, QString());
    return message.simplified().replace(blankBeforePunctuation, QStringLiteral("\\1")).remove(edges);
}

// The phrases must be in lower case: only the message is lowered, and the comparison is
// case-sensitive.
bool saysAny(const QString &lowerCase, std::initializer_list<const char *> phrases)
{
    return std::any_of(
        phrases.begin(), phrases.end(), [&](const char *p) { return lowerCase.contains(QLatin1String(p)); });
}

// The order matters: an empty message counts as a missing service even with AccessDenied, and a
// message that speaks of a lock wins over that code because it says more.
QString reasonOf(int keychainError, const QString &keychainMessage)
{
    const QString lower = keychainMessage.toLower();
    if (keychainError == QKeychain::AccessDeniedByUser || saysAny(lower, { "dismissed", "cancel" }))
        return QStringLiteral("the keyring was not unlocked (its password prompt was cancelled).");
    // qtkeychain reports a missing bus or Secret Service as error 7 with the D-Bus message.
    if (keychainError == QKeychain::NoBackendAvailable || lower.isEmpty()
        || saysAny(lower, { "not provided by any", "serviceunknown", "could not connect", "unknown error" }))
        return QStringLiteral("no keyring service answers on this desktop.");
    // The default collection's object is missing: no keyring was ever created, or its creation was cancelled.
    if (saysAny(lower, { "does not exist", "no such object" }))
        return QStringLiteral("there is no unlocked default keyring to keep it in.");
    if (lower.contains(QLatin1String("locked")))
        return QStringLiteral("the keyring is locked.");
    if (keychainError == QKeychain::AccessDenied)
        return QStringLiteral("the keyring denied access.");
    const QString rest = withoutObjectNames(keychainMessage);
    // A message made only of names, such as "org.freedesktop.DBus.Error.Failed", has nothing left
    // by now.
    if (rest.isEmpty())
        return QStringLiteral("the keyring refused it.");
    return rest.endsWith(u'.') ? rest : rest + u'.';
}

} // namespace

QString keyringFailureText(KeyringOperation operation, int keychainError, const QString &keychainMessage)
{
    // With a single arg() call, a "%1" inside the keyring's message is not replaced again.
    return sentenceOf(operation).arg(reasonOf(keychainError, keychainMessage));
}

} // namespace olvex::plugins
