#include "contact_action_sheet.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <olvex/platform/next_emission.h>

namespace olvex {

namespace {

// Relays a signal of a QML sheet (known only by name) to a C++ function and a typed signal.
class SheetSignal : public QObject {
    Q_OBJECT
public:
    SheetSignal(QObject *sheet, const char *signal, std::function<void()> run = {})
        : QObject(sheet)
        , m_run(std::move(run))
    {
        connect(sheet, signal, this, SLOT(relay()));
    }
signals:
    void fired();
private slots:
    void relay()
    {
        if (m_run)
            m_run();
        emit fired();
    }

private:
    std::function<void()> m_run;
};

} // namespace

QObject *ContactActionSheet::open(QQuickItem *context, const char *file, const QVariantMap &properties)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window())
        return nullptr;
    QQmlComponent component(engine,
        QUrl(QStringLiteral("qrc:/qt/qml/Olvex/Contacts/presentation/sheets/%1.qml")
                 .arg(QLatin1String(file))));
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem()));
    initial.insert(QStringLiteral("context"), QVariant::fromValue(context));
    QObject *sheet = component.createWithInitialProperties(initial, qmlContext(context));
    if (!sheet) {
        qWarning() << component.errorString();
        return nullptr;
    }
    sheet->setParent(context);
    // The sheet destroys itself on close, which QML refuses for objects C++ keeps.
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::JavaScriptOwnership);
    QMetaObject::invokeMethod(sheet, "open");
    return sheet;
}

QCoro::Task<void> ContactActionSheet::contactDetail(QQuickItem *context, qint64 id)
{
    QPointer<QObject> sheet
        = open(context, "ContactDetailSheet", { { "readOnly", true }, { "contactId", id } });
    if (sheet)
        co_await platform::nextEmission(new SheetSignal(sheet, SIGNAL(closed())), &SheetSignal::fired);
}

QCoro::Task<void> ContactActionSheet::createForm(QQuickItem *context, std::optional<QString> name,
    std::function<void()> onCreated, std::optional<QString> phone)
{
    QPointer<QObject> sheet = open(context, "ContactFormSheet",
        { { "quick", true }, { "prefillName", name.value_or(QString()) },
            { "prefillPhone", phone.value_or(QString()) } });
    if (!sheet)
        co_return;
    if (onCreated)
        new SheetSignal(sheet, SIGNAL(created()), std::move(onCreated));
    co_await platform::nextEmission(new SheetSignal(sheet, SIGNAL(closed())), &SheetSignal::fired);
}

void ContactActionSheet::showContactDetail(QQuickItem *context, qint64 id)
{
    contactDetail(context, id);
}

void ContactActionSheet::showCreateForm(
    QQuickItem *context, const QVariant &name, const QJSValue &onCreated, const QVariant &phone)
{
    const auto text = [](const QVariant &v) {
        return v.isValid() && !v.isNull() ? std::optional(v.toString()) : std::nullopt;
    };
    std::function<void()> callback;
    if (onCreated.isCallable())
        callback = [onCreated]() mutable { onCreated.call(); };
    createForm(context, text(name), std::move(callback), text(phone));
}

} // namespace olvex

#include "contact_action_sheet.moc"
