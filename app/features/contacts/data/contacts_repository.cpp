#include "contacts_repository.h"

#include "core/error/map_failures.h"

namespace olvex {

const Provider<ContactsRepository> contactsRepositoryProvider { QStringLiteral("contactsRepositoryProvider"),
    [](ProviderContainer &c) {
        return makeProvided<ContactsRepository>(c.readShared(contactsApiProvider));
    } };

ContactsRepository::ContactsRepository(std::shared_ptr<ContactsApi> api)
    : m_api(std::move(api))
{
}

QCoro::Task<PaginatedContacts> ContactsRepository::getContacts(std::optional<QString> search, int perPage)
{
    return mapFailures(m_api->getContacts(std::move(search), perPage));
}

QCoro::Task<QuickAccessContacts> ContactsRepository::getQuickAccessContacts()
{
    return mapFailures(m_api->getQuickAccessContacts());
}

QCoro::Task<Contact> ContactsRepository::getContact(qint64 id)
{
    return mapFailures(m_api->getContact(id));
}

QCoro::Task<Contact> ContactsRepository::createContact(CreateContactInput input)
{
    return mapFailures(m_api->createContact(std::move(input)));
}

QCoro::Task<Contact> ContactsRepository::updateContact(qint64 id, UpdateContactInput input)
{
    return mapFailures(m_api->updateContact(id, std::move(input)));
}

QCoro::Task<void> ContactsRepository::deleteContact(qint64 id)
{
    return mapFailures(m_api->deleteContact(id));
}

QCoro::Task<FavoriteToggle> ContactsRepository::toggleFavorite(qint64 id)
{
    return mapFailures(m_api->toggleFavorite(id));
}

QCoro::Task<TeamPresenceResponse> ContactsRepository::getTeamPresence()
{
    return mapFailures(m_api->getTeamPresence());
}

} // namespace olvex
