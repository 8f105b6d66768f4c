#pragma once

#include "contact_form_notifier.h"

#include "features/messaging/domain/entities/conversation.h"

#include "core/state/provider_container.h"
#include "core/utils/view_context.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace olvex {

// What a contact or colleague row and sheet do: call, message, mail, map, copy. `context` is
// the asking item: while it is still shown, messages go to the nearest showMessageBar(text)
// up its parents, and routes go through the root router.
class ContactActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The form notifier of this run (a new one after sign-out).
    Q_PROPERTY(olvex::ContactFormNotifier *form READ form NOTIFY formChanged)

public:
    explicit ContactActions(ProviderContainer &container, QObject *parent = nullptr);
    static ContactActions *create(QQmlEngine *, QJSEngine *);

    QCoro::Task<void> call(QString number, QPointer<QObject> context);
    QCoro::Task<void> message(QString number, QPointer<QObject> context);

    Q_INVOKABLE void startCall(const QString &number, QObject *context) { call(number, context); }
    Q_INVOKABLE void startMessage(const QString &number, QObject *context) { message(number, context); }
    Q_INVOKABLE void sendEmail(const QString &address, QObject *context);
    Q_INVOKABLE void openMaps(const QString &address, QObject *context);
    Q_INVOKABLE void copyToClipboard(const QString &text, const QString &label, QObject *context);
    // A failed toggle or delete shows its text in the context's message bar; the sheet stays.
    Q_INVOKABLE void toggleFavorite(qint64 id, QObject *context);
    // Deletes; a success closes the sheet and shows "Contact deleted".
    Q_INVOKABLE void deleteContact(qint64 id, QObject *sheet, QObject *context);

    // The links handed to the platform; none for an address that must not be opened.
    static std::optional<QUrl> mailUrl(const QString &address);
    static std::optional<QUrl> mapsUrl(const QString &address);

    ContactFormNotifier *form() const;
    Q_INVOKABLE void showMessageOn(QObject *context, const QString &text) { showMessageBar(context, text); }

    // Awaits a change of the notifier; a failure also shows its text in the context's message bar.
    static QCoro::Task<bool> reportFailure(
        QPointer<ContactFormNotifier> notifier, QCoro::Task<bool> change, QPointer<QObject> context);

signals:
    void formChanged();

private:
    // Starts the conversation with the number on the line.
    QCoro::Task<std::optional<Conversation>> createConversation(QString number, qint64 lineId);

    ProviderContainer &m_container;
};

} // namespace olvex
