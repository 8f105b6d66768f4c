#pragma once

#include "query.h"

#include "features/contacts/domain/entities/contact.h"
#include "features/contacts/domain/entities/team_member.h"

#include "core/state/provider_container.h"

#include <optional>
#include <tuple>
#include <variant>

namespace olvex {

// The key of one contact-list query; views pass no search rather than an empty one.
struct ContactsListParams {
    std::optional<QString> search;
    int perPage = 50;

    bool operator==(const ContactsListParams &) const = default;
    bool operator<(const ContactsListParams &o) const
    {
        return std::tie(search, perPage) < std::tie(o.search, o.perPage);
    }
};

using ContactsListQueries = QueryFamily<ContactsListParams, PaginatedContacts>;
using QuickAccessQuery = QueryFamily<std::monostate, QuickAccessContacts>;
using ContactByIdQueries = QueryFamily<qint64, Contact>;
using TeamPresenceQuery = QueryFamily<std::monostate, TeamPresenceResponse>;

// The cached contact data of the signed-in user; each query lives while a view watches it.
extern const Provider<ContactsListQueries> contactsListProvider;
extern const Provider<QuickAccessQuery> quickAccessContactsProvider;
extern const Provider<ContactByIdQueries> contactByIdProvider;
extern const Provider<TeamPresenceQuery> teamPresenceProvider;

} // namespace olvex
