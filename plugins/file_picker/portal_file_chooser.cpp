/*
 * Opens the portal's file dialog over D-Bus and waits for the user's choice. The outcome comes not
 * in the method's reply but in a later signal on a request object, whose path is worked out from a
 * random token before the call. A receiver in the coroutine's frame re-emits that signal as a Qt
 * signal, which the coroutine awaits. The filter structs have to be registered with Qt's D-Bus
 * type system before a request can carry them.
 */
#include "portal_file_chooser.h"

#include <session_bus.h>

#include <olvex/platform/plugin_registry.h>

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <olvex/platform/next_emission.h>

namespace olvex::plugins::portal {

// The portal's filter list, a(sa(us)): named lists of (kind, pattern); kind 0 is a glob.
struct Pattern {
    uint kind = 0;
    QString pattern;
};
struct Filter {
    QString name;
    QList<Pattern> patterns;
};

// The fields go out in the order of the signature (us): first the number, then the text.
QDBusArgument &operator<<(QDBusArgument &argument, const Pattern &pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}

// Nothing here reads a Pattern back, but qDBusRegisterMetaType needs both operators.
const QDBusArgument &operator>>(const QDBusArgument &argument, Pattern &pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const Filter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Filter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

// Receives the Request object's Response signal, which carries the dialog's outcome.
class Response : public QObject {
    Q_OBJECT
signals:
    void received(uint code, const QVariantMap &results);
public slots:
    void onResponse(uint code, const QVariantMap &results) { emit received(code, results); }
};

} // namespace olvex::plugins::portal

// The macro specialises a Qt template, so it has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(olvex::plugins::portal::Pattern)
Q_DECLARE_METATYPE(olvex::plugins::portal::Filter)

namespace olvex::plugins {

namespace {

Q_LOGGING_CATEGORY(lcPortal, "olvex.platform.files")

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

void registerPortalTypes()
{
    // The static's initialiser runs once, on the first call; later requests find the types
    // registered.
    static const bool registered = [] {
        qDBusRegisterMetaType<portal::Pattern>();
        qDBusRegisterMetaType<QList<portal::Pattern>>();
        qDBusRegisterMetaType<portal::Filter>();
        qDBusRegisterMetaType<QList<portal::Filter>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Names the window to the portal as "x11:" and its id in hexadecimal: id 255 gives "x11:ff".
// Without a window, or on a platform other than xcb, the text is empty and the dialog gets no
// parent.
QString parentWindowId(const QWindow *window)
{
    if (window && QGuiApplication::platformName() == u"xcb")
        return QStringLiteral("x11:") + QString::number(window->winId(), 16);
    return {};
}

QCoro::Task<bool> listen(const QDBusConnection &bus, const QString &handle, portal::Response *response)
{
    return connectSignal(bus, QString(), handle, requestInterface, QStringLiteral("Response"), response,
        SLOT(onResponse(uint, QVariantMap)));
}

} // namespace

QCoro::Task<std::optional<QList<QUrl>>> choosePortalFiles(
    QDBusConnection bus, FileDialogRequest request, std::chrono::milliseconds answerTimeout)
{
    if (!bus.isConnected())
        co_return std::nullopt;
    registerPortalTypes();

    // Listen on the request's path before asking, so a quick answer is not missed.
    const QString token = QStringLiteral("olvex%1").arg(QRandomGenerator::global()->generate());
    // The portal builds the request's path from the caller's bus name, without the colon and with
    // underscores for dots: ":1.42" becomes "1_42", so the path ends in "1_42/" and the token.
    const QString sender = bus.baseService().mid(1).replace(u'.', u'_');
    QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Lives in the coroutine's frame, so it outlasts each suspension up to the outcome.
    portal::Response response;
    co_await listen(bus, handle, &response);

    QVariantMap options { { QStringLiteral("handle_token"), token },
        { QStringLiteral("multiple"), request.multiple }, { QStringLiteral("modal"), true } };
    // Without extensions the option is left out, so the portal is given no restriction.
    if (!request.extensions.isEmpty()) {
        portal::Filter filter { QStringLiteral("Files"), {} };
        // One extension gives two globs in the same filter: "png" adds "*.png" and "*.PNG".
        for (const QString &pattern : request.patterns())
            filter.patterns.append({ 0, pattern });
        options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<portal::Filter> { filter }));
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"));
    message << parentWindowId(request.parent) << request.title << options;
    // The time-out covers only the reply that names the request. The wait for the outcome further
    // down has no limit, since the user may leave the dialog open for long.
    const QDBusPendingCall pending = bus.asyncCall(message, int(answerTimeout.count()));
    const QDBusMessage reply = co_await pending;
    // A time-out arrives here as an error message too, just like a missing service, so both lead
    // to the fallback.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcPortal) << "No file chooser portal:" << reply.errorMessage();
        co_return std::nullopt;
    }
    // Portals older than the handle token answer on a path of their own.
    const QString answered = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (!answered.isEmpty() && answered != handle) {
        // The receiver moves from the predicted path to the one the portal returned, so it listens
        // on one path at a time.
        bus.disconnect(QString(), handle, requestInterface, QStringLiteral("Response"), &response,
            SLOT(onResponse(uint, QVariantMap)));
        co_await listen(bus, answered, &response);
    }

    const auto [code, results]
        = (co_await platform::nextEmission(&response, &portal::Response::received)).value();
    if (code == 1)
        co_return QList<QUrl> {}; // cancelled
    if (code != 0) {
        // A portal without a working file chooser behind it ends the request at once.
        qCDebug(lcPortal) << "The file chooser portal ended the request:" << code;
        co_return std::nullopt;
    }
    // A success without any "uris" ends as an empty list, which the caller handles like a
    // cancelled dialog.
    QList<QUrl> urls;
    for (const QString &uri : results.value(QStringLiteral("uris")).toStringList())
        urls.append(QUrl(uri));
    co_return urls;
}

} // namespace olvex::plugins

#include "portal_file_chooser.moc"
