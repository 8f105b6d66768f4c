#include "voicemail_api.h"

#include "core/json/json_reader.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

namespace olvex {

const Provider<VoicemailApi> voicemailApiProvider { QStringLiteral("voicemailApiProvider"),
    [](ProviderContainer &c) { return makeProvided<VoicemailApi>(c.readShared(apiClientProvider)); } };

VoicemailApi::VoicemailApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<VoicemailsResponse> VoicemailApi::getVoicemails(qint64 page, QString status)
{
    const ApiQuery query { { QStringLiteral("page"), QString::number(page) },
        { QStringLiteral("per_page"), QStringLiteral("20") }, { QStringLiteral("status"), status } };
    const ApiResponse response = co_await m_client->get(ApiEndpoints::voicemails, query);
    co_return VoicemailsResponse::fromJson(json::asObject(response.data, QStringLiteral("voicemails")));
}

QCoro::Task<void> VoicemailApi::remove(qint64 id)
{
    co_await m_client->del(ApiEndpoints::voicemailDetail(id));
}

QCoro::Task<void> VoicemailApi::markAsRead(qint64 id)
{
    co_await m_client->put(ApiEndpoints::voicemailMarkRead(id));
}

QCoro::Task<void> VoicemailApi::markAsUnread(qint64 id)
{
    co_await m_client->put(ApiEndpoints::voicemailMarkUnread(id));
}

QCoro::Task<VoicemailAudio> VoicemailApi::fetchAudio(qint64 id, QObject *owner)
{
    ApiRequest request { "GET", ApiEndpoints::voicemailAudio(id), {}, {}, {}, QPointer<QObject>(owner) };
    request.setHeader("Accept", "audio/*");
    request.maxResponseBytes = maxAudioBytes;
    const ApiResponse response = co_await m_client->send(std::move(request));
    if (response.body.isEmpty())
        json::fail(QStringLiteral("the voicemail audio is empty"));
    QString type
        = QString::fromLatin1(response.header("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed();
    co_return VoicemailAudio { response.body, type };
}

} // namespace olvex
