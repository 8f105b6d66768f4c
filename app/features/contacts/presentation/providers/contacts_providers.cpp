/*
 * Connects each contact query family to the repository call that fetches its data. A provider's
 * function runs with a container, takes the repository from it and builds the family through
 * queriesOf(). Screens then watch a key, and the notifier invalidates keys after a change.
 */
#include "contacts_providers.h"

#include "features/contacts/data/contacts_repository.h"

namespace olvex {

namespace {

// The fetch function holds on to the repository it captured. Its generic key parameter lets one
// helper serve search parameters, ids and std::monostate.
template <class Family, class Call> std::shared_ptr<Family> queriesOf(ProviderContainer &c, Call call)
{
    return std::make_shared<Family>([repository = c.readShared(contactsRepositoryProvider), call](
                                        const auto &key) { return call(*repository, key); });
}

} // namespace

const Provider<ContactsListQueries> contactsListProvider { QStringLiteral("contactsListProvider"),
    [](ProviderContainer &c) {
        return queriesOf<ContactsListQueries>(c, [](ContactsRepository &r, const ContactsListParams &p) {
            return r.getContacts(p.search, p.perPage);
        });
    } };

const Provider<QuickAccessQuery> quickAccessContactsProvider { QStringLiteral("quickAccessContactsProvider"),
    [](ProviderContainer &c) {
        // std::monostate has a single value, so this family holds just one query.
        return queriesOf<QuickAccessQuery>(
            c, [](ContactsRepository &r, std::monostate) { return r.getQuickAccessContacts(); });
    } };

const Provider<ContactByIdQueries> contactByIdProvider { QStringLiteral("contactByIdProvider"),
    [](ProviderContainer &c) {
        return queriesOf<ContactByIdQueries>(
            c, [](ContactsRepository &r, qint64 id) { return r.getContact(id); });
    } };

const Provider<TeamPresenceQuery> teamPresenceProvider { QStringLiteral("teamPresenceProvider"),
    [](ProviderContainer &c) {
        return queriesOf<TeamPresenceQuery>(
            c, [](ContactsRepository &r, std::monostate) { return r.getTeamPresence(); });
    } };

} // namespace olvex
