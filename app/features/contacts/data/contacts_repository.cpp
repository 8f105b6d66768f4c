#include "contacts_repository.h"

#include "core/error/error_handler.h"

#include <type_traits>

namespace olvex {

namespace {

// Awaits a call of the API and raises any failure as ErrorHandler's NetworkException.
template <class T>
QCoro::Task<T> mapped(QCoro::Task<T> call)
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            co_return;
        } else {
            co_return co_await std::move(call);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    throw ErrorHandler::handle(failure);
}

} // namespace

const Provider<ContactsRepository> contactsRepositoryProvider { QStringLiteral("contactsRepositoryProvider"),
    [](ProviderContainer &c) { return makeProvided<ContactsRepository>(c.readShared(contactsApiProvider)); } };

ContactsRepository::ContactsRepository(std::shared_ptr<ContactsApi> api)
    : m_api(std::move(api))
{
}

QCoro::Task<PaginatedContacts> ContactsRepository::getContacts(std::optional<QString> search, int perPage)
{
    return mapped(m_api->getContacts(std::move(search), perPage));
}

QCoro::Task<QuickAccessContacts> ContactsRepository::getQuickAccessContacts() { return mapped(m_api->getQuickAccessContacts()); }

QCoro::Task<Contact> ContactsRepository::getContact(qint64 id) { return mapped(m_api->getContact(id)); }

QCoro::Task<Contact> ContactsRepository::createContact(CreateContactInput input)
{
    return mapped(m_api->createContact(std::move(input)));
}

QCoro::Task<Contact> ContactsRepository::updateContact(qint64 id, UpdateContactInput input)
{
    return mapped(m_api->updateContact(id, std::move(input)));
}

QCoro::Task<void> ContactsRepository::deleteContact(qint64 id) { return mapped(m_api->deleteContact(id)); }

QCoro::Task<FavoriteToggle> ContactsRepository::toggleFavorite(qint64 id) { return mapped(m_api->toggleFavorite(id)); }

QCoro::Task<TeamPresenceResponse> ContactsRepository::getTeamPresence() { return mapped(m_api->getTeamPresence()); }

} // namespace olvex
