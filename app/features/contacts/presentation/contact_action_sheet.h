#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include <QQuickItem>

namespace olvex {

// How other screens show a contact or add one without the contacts screen:
//   QML: ContactActionSheet.showContactDetail(item, 42)
//        ContactActionSheet.showCreateForm(item, "Mary Ann Smith", function() { ... }, "+15550100")
//   C++: co_await ContactActionSheet::contactDetail(item, 42);
// `context` is any item of the asking screen; "Contact created" goes to its message bar.
class ContactActionSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void showContactDetail(QQuickItem *context, qint64 id);
    Q_INVOKABLE void showCreateForm(
        QQuickItem *context, const QVariant &name, const QJSValue &onCreated, const QVariant &phone);

    // Complete when the sheet has closed.
    static QCoro::Task<void> contactDetail(QQuickItem *context, qint64 id);
    static QCoro::Task<void> createForm(QQuickItem *context, std::optional<QString> name,
        std::function<void()> onCreated, std::optional<QString> phone);

    // Opens one of the feature's sheets over the context's window; it deletes itself on close.
    static QObject *open(QQuickItem *context, const char *file, const QVariantMap &properties);
};

} // namespace olvex
