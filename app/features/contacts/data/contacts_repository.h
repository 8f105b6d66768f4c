#pragma once

#include "contacts_api.h"

namespace olvex {

// The contacts requests for the providers and the form notifier: the same operations as
// ContactsApi, with every failure raised as a NetworkException.
class ContactsRepository {
public:
    explicit ContactsRepository(std::shared_ptr<ContactsApi> api);

    QCoro::Task<PaginatedContacts> getContacts(std::optional<QString> search, int perPage);
    QCoro::Task<QuickAccessContacts> getQuickAccessContacts();
    QCoro::Task<Contact> getContact(qint64 id);
    QCoro::Task<Contact> createContact(CreateContactInput input);
    QCoro::Task<Contact> updateContact(qint64 id, UpdateContactInput input);
    QCoro::Task<void> deleteContact(qint64 id);
    QCoro::Task<FavoriteToggle> toggleFavorite(qint64 id);
    QCoro::Task<TeamPresenceResponse> getTeamPresence();

private:
    std::shared_ptr<ContactsApi> m_api;
};

extern const Provider<ContactsRepository> contactsRepositoryProvider;

} // namespace olvex
