#include "contacts_api.h"

#include "core/json/json_reader.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

namespace olvex {

namespace {

QJsonObject bodyObject(const ApiResponse &response)
{
    return json::asObject(response.data, QStringLiteral("body"));
}

// A single value sits under "data" when the server wraps it, else at the root.
QJsonObject unwrapped(const ApiResponse &response)
{
    const QJsonObject root = bodyObject(response);
    if (!root.contains(QStringLiteral("data")))
        return root;
    return json::asObject(root.value(QStringLiteral("data")), QStringLiteral("data"));
}

// Only a JSON integer counts as the id of the toggle's answer.
qint64 requireJsonInteger(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble() || v.toVariant().typeId() != QMetaType::LongLong)
        json::fail(QStringLiteral("'%1' must be an integer").arg(key));
    return v.toInteger();
}

} // namespace

const Provider<ContactsApi> contactsApiProvider { QStringLiteral("contactsApiProvider"),
    [](ProviderContainer &c) { return makeProvided<ContactsApi>(c.readShared(apiClientProvider)); } };

ContactsApi::ContactsApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<PaginatedContacts> ContactsApi::getContacts(std::optional<QString> search, int perPage)
{
    // The transport percent-encodes every value, "+" included.
    ApiQuery query;
    if (search)
        query.append({ QStringLiteral("search"), *search });
    query.append({ QStringLiteral("per_page"), QString::number(perPage) });
    const ApiResponse response = co_await m_client->get(ApiEndpoints::contacts, std::move(query));
    co_return PaginatedContacts::fromJson(bodyObject(response));
}

QCoro::Task<QuickAccessContacts> ContactsApi::getQuickAccessContacts()
{
    const ApiResponse response = co_await m_client->get(ApiEndpoints::contactsQuickAccess);
    co_return QuickAccessContacts::fromJson(bodyObject(response));
}

QCoro::Task<Contact> ContactsApi::getContact(qint64 id)
{
    const ApiResponse response = co_await m_client->get(ApiEndpoints::contactById(id));
    co_return Contact::fromJson(unwrapped(response));
}

QCoro::Task<Contact> ContactsApi::createContact(CreateContactInput input)
{
    const OrderedJsonObject body = input.toBody();
    const ApiResponse response = co_await m_client->post(ApiEndpoints::contacts, body);
    co_return Contact::fromJson(unwrapped(response));
}

QCoro::Task<Contact> ContactsApi::updateContact(qint64 id, UpdateContactInput input)
{
    const OrderedJsonObject body = input.toBody();
    const ApiResponse response = co_await m_client->put(ApiEndpoints::contactById(id), body);
    co_return Contact::fromJson(unwrapped(response));
}

QCoro::Task<void> ContactsApi::deleteContact(qint64 id)
{
    co_await m_client->del(ApiEndpoints::contactById(id));
}

QCoro::Task<FavoriteToggle> ContactsApi::toggleFavorite(qint64 id)
{
    const ApiResponse response = co_await m_client->post(ApiEndpoints::contactToggleFavorite(id));
    const QJsonObject answer = unwrapped(response);
    co_return FavoriteToggle { requireJsonInteger(answer, QStringLiteral("id")),
        json::requireBool(answer, QStringLiteral("is_favorite")) };
}

QCoro::Task<TeamPresenceResponse> ContactsApi::getTeamPresence()
{
    const ApiResponse response = co_await m_client->get(ApiEndpoints::presenceTeam);
    co_return TeamPresenceResponse::fromJson(bodyObject(response));
}

} // namespace olvex
