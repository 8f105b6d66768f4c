/*
 * Carries out changes to contacts and keeps the cached queries in step with them. Each public
 * operation hands mutate() two functions: one that calls the repository, one that invalidates the
 * queries the change affects. mutate() publishes loading, awaits the first, turns an exception
 * into an error text, and runs the second only after success. Since the notifier may vanish during
 * the await, members are touched afterwards only behind a QPointer check.
 */
#include "contact_form_notifier.h"

#include "contacts_providers.h"

#include "features/contacts/data/contacts_repository.h"

#include "core/error/error_handler.h"

#include <QPointer>

namespace olvex {

const Provider<ContactFormNotifier> contactFormProvider { QStringLiteral("contactFormProvider"),
    [](ProviderContainer &c) {
        return makeProvided<ContactFormNotifier>(c, c.readShared(contactsRepositoryProvider));
    } };

ContactFormNotifier::ContactFormNotifier(
    ProviderContainer &container, std::shared_ptr<ContactsRepository> repository, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_repository(std::move(repository))
{
}

void ContactFormNotifier::setState(ContactFormState next)
{
    // The signal is sent only when the cell reports that the state was replaced.
    if (m_state.replace(std::move(next)))
        emit stateChanged();
}

void ContactFormNotifier::clearError()
{
    // copyWith() drops whatever it is not given, so loading flag and saved contact are passed on
    // to survive.
    if (state().error)
        setState(state().copyWith(state().isLoading, std::nullopt, state().savedContact));
}

QCoro::Task<bool> ContactFormNotifier::mutate(
    std::function<QCoro::Task<std::optional<Contact>>()> call, std::function<void()> invalidate)
{
    // A notifier reset by sign-out while the call runs leaves the next user's state alone.
    QPointer<ContactFormNotifier> self(this);
    // Also clears the error and the saved contact of the previous change.
    setState(state().copyWith(true));
    std::optional<Contact> saved;
    QString failure;
    bool ok = false;
    try {
        // The lambdas passed in are coroutines whose captures live in the function object. Taking
        // it by value keeps it in this coroutine's frame until the call is done.
        saved = co_await call();
        ok = true;
    } catch (...) {
        failure = ErrorHandler::handle(std::current_exception()).toString();
    }
    // Reports the true outcome but skips state and invalidation, as both would use the destroyed
    // object.
    if (!self)
        co_return ok;
    if (!ok) {
        setState(state().copyWith(false, failure));
        co_return false;
    }
    setState(state().copyWith(false, std::nullopt, std::move(saved)));
    invalidate();
    co_return true;
}

QCoro::Task<bool> ContactFormNotifier::createContact(CreateContactInput input)
{
    auto repository = m_repository;
    return mutate(
        [repository, input]() -> QCoro::Task<std::optional<Contact>> {
            co_return co_await repository->createContact(input);
        },
        [this] {
            m_container.read(contactsListProvider).invalidateAll();
            m_container.read(quickAccessContactsProvider).invalidateAll();
        });
}

QCoro::Task<bool> ContactFormNotifier::updateContact(qint64 id, UpdateContactInput input)
{
    auto repository = m_repository;
    return mutate(
        [repository, id, input]() -> QCoro::Task<std::optional<Contact>> {
            co_return co_await repository->updateContact(id, input);
        },
        [this, id] {
            m_container.read(contactsListProvider).invalidateAll();
            // The single contact is cached apart from the lists, so an open detail sheet gets the
            // new data only through this.
            m_container.read(contactByIdProvider).invalidate(id);
            m_container.read(quickAccessContactsProvider).invalidateAll();
        });
}

QCoro::Task<bool> ContactFormNotifier::deleteContact(qint64 id)
{
    auto repository = m_repository;
    return mutate(
        [repository, id]() -> QCoro::Task<std::optional<Contact>> {
            co_await repository->deleteContact(id);
            // A deletion has no contact to report, so savedContact ends up absent.
            co_return std::nullopt;
        },
        [this] {
            m_container.read(contactsListProvider).invalidateAll();
            m_container.read(quickAccessContactsProvider).invalidateAll();
        });
}

QCoro::Task<bool> ContactFormNotifier::toggleFavorite(qint64 id)
{
    auto repository = m_repository;
    // Named because it is needed twice: mutate() runs it after success, and the failure branch
    // below runs it directly.
    const auto refresh = [this, id] {
        m_container.read(contactsListProvider).invalidateAll();
        m_container.read(contactByIdProvider).invalidate(id);
        m_container.read(quickAccessContactsProvider).invalidateAll();
    };
    // mutate() can only pass on a contact, so the toggle's answer travels through this shared
    // slot. It is filled whenever the call succeeded, which makes the value() calls below valid.
    auto answer = std::make_shared<std::optional<FavoriteToggle>>();
    QPointer<ContactFormNotifier> self(this);
    const auto toggle = [repository, id, answer]() -> QCoro::Task<std::optional<Contact>> {
        *answer = co_await repository->toggleFavorite(id);
        co_return std::nullopt;
    };
    const bool ok = co_await mutate(toggle, refresh);
    if (!self)
        co_return ok;
    if (ok)
        emit favoriteToggled(answer->value().id, answer->value().isFavorite);
    else
        refresh(); // the server may have flipped the flag although its answer was unusable
    co_return ok;
}

} // namespace olvex
