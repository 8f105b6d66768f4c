#pragma once

#include "features/contacts/domain/entities/contact.h"
#include "features/contacts/domain/entities/contact_input.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace olvex {

class ContactsRepository;

// Progress of the last contact change. Every change of state clears what it does not set.
struct ContactFormState {
    Q_GADGET
    Q_PROPERTY(bool isLoading MEMBER isLoading)
    Q_PROPERTY(QString error READ errorText)
    Q_PROPERTY(bool hasError READ hasError)

public:
    bool isLoading = false;
    std::optional<QString> error;
    std::optional<Contact> savedContact;

    ContactFormState copyWith(bool loading, std::optional<QString> nextError = std::nullopt,
        std::optional<Contact> nextSaved = std::nullopt) const
    {
        return { loading, std::move(nextError), std::move(nextSaved) };
    }
    QString errorText() const { return error.value_or(QString()); }
    bool hasError() const { return error.has_value(); }
    bool operator==(const ContactFormState &) const = default;
};

// The one place where contacts change: create, update, delete and favourite. Each operation
// completes with whether it succeeded, never throws, and makes the cached lists fetch again.
class ContactFormNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by contactFormProvider")
    Q_PROPERTY(olvex::ContactFormState state READ state NOTIFY stateChanged)

public:
    ContactFormNotifier(ProviderContainer &container, std::shared_ptr<ContactsRepository> repository,
        QObject *parent = nullptr);

    const ContactFormState &state() const { return m_state.get(); }

    QCoro::Task<bool> createContact(CreateContactInput input);
    QCoro::Task<bool> updateContact(qint64 id, UpdateContactInput input);
    QCoro::Task<bool> deleteContact(qint64 id);
    QCoro::Task<bool> toggleFavorite(qint64 id);

    // A sheet that opens starts without the error of an earlier change.
    Q_INVOKABLE void clearError();

signals:
    void stateChanged();
    // The flag the server reports after a successful toggle.
    void favoriteToggled(qint64 id, bool isFavorite);

private:
    // Runs one change: loading, the call, then the state and the invalidations it asks for.
    QCoro::Task<bool> mutate(
        std::function<QCoro::Task<std::optional<Contact>>()> call, std::function<void()> invalidate);
    void setState(ContactFormState next);

    ProviderContainer &m_container;
    std::shared_ptr<ContactsRepository> m_repository;
    StateCell<ContactFormState> m_state;
};

extern const Provider<ContactFormNotifier> contactFormProvider;

} // namespace olvex

Q_DECLARE_METATYPE(olvex::ContactFormState)
