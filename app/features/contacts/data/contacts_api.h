#pragma once

#include "features/contacts/domain/entities/contact.h"
#include "features/contacts/domain/entities/contact_input.h"
#include "features/contacts/domain/entities/team_member.h"

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

class ApiClient;

// The new flag the server reports after flipping a contact's favourite.
struct FavoriteToggle {
    qint64 id = 0;
    bool isFavorite = false;
    bool operator==(const FavoriteToggle &) const = default;
};

// The address-book and team-directory requests of the REST API, answers read into the
// contact values. Failures (HTTP or reading) pass through unchanged.
class ContactsApi {
public:
    explicit ContactsApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<PaginatedContacts> getContacts(std::optional<QString> search, int perPage);
    QCoro::Task<QuickAccessContacts> getQuickAccessContacts();
    QCoro::Task<Contact> getContact(qint64 id);
    QCoro::Task<Contact> createContact(CreateContactInput input);
    QCoro::Task<Contact> updateContact(qint64 id, UpdateContactInput input);
    QCoro::Task<void> deleteContact(qint64 id);
    QCoro::Task<FavoriteToggle> toggleFavorite(qint64 id);
    QCoro::Task<TeamPresenceResponse> getTeamPresence();

private:
    std::shared_ptr<ApiClient> m_client;
};

extern const Provider<ContactsApi> contactsApiProvider;

} // namespace olvex
