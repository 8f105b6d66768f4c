#include "messaging_api.h"

#include "core/json/json_reader.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/http_failure.h"

#include <QJsonDocument>
#include <QThread>
#include <QtConcurrent>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QCoro/QCoroFuture>

namespace olvex {

namespace {

QJsonObject bodyObject(const ApiResponse &response)
{
    return json::asObject(response.data, QStringLiteral("body"));
}

// The created value sits under "data" when the server wraps it, else at the root.
QJsonObject dataOrRoot(const ApiResponse &response)
{
    const QJsonObject root = bodyObject(response);
    if (json::isAbsent(root, QStringLiteral("data")))
        return root;
    return json::requireObject(root, QStringLiteral("data"));
}

template <class T> QList<T> dataList(const ApiResponse &response)
{
    return json::optionalList(bodyObject(response), QStringLiteral("data"),
        [](const QJsonValue &v) { return T::fromJson(json::asObject(v, QStringLiteral("data[]"))); });
}

struct ConversationsRead {
    ConversationRows conversations;
    std::exception_ptr failure;
};

ConversationRows rowsOf(const ApiResponse &parsed)
{
    TextPool texts;
    return ConversationRows(
        json::optionalList(bodyObject(parsed), QStringLiteral("data"), [&](const QJsonValue &v) {
            return ConversationRows::Row::create(
                Conversation::fromJson(json::asObject(v, QStringLiteral("data[]")), texts));
        }));
}

// The allocator keeps what a large inbox's document freed (tens of megabytes) for reuse unless
// told to give it back.
void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The document on a thread of its own, so that it takes its memory from another of the
// allocator's arenas than the rows made from it: freed whole, it leaves no holes among them
// that the rows would keep in the process. Read here when no thread could be started.
QJsonDocument parsedApart(const QByteArray &body, QJsonParseError &error)
{
    QJsonDocument doc;
    bool read = false;
    std::unique_ptr<QThread> parser(QThread::create([&] {
        doc = QJsonDocument::fromJson(body, &error);
        read = true;
    }));
    parser->start();
    parser->wait();
    return read ? doc : QJsonDocument::fromJson(body, &error);
}

// As the transport decodes every other answer, failures included. The answer goes with it.
ConversationsRead parseConversations(ApiResponse response)
{
    ConversationsRead read;
    try {
        ApiResponse parsed;
        if (!response.body.trimmed().isEmpty()) {
            QJsonParseError error {};
            const QJsonDocument doc = parsedApart(response.body, error);
            if (error.error != QJsonParseError::NoError) {
                throw HttpFailure(HttpFailure::Kind::unknown,
                    QStringLiteral("Malformed JSON in the response: ") + error.errorString(),
                    response.url.toString());
            }
            parsed.data = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        }
        read.conversations = rowsOf(parsed);
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

ConversationsRead readConversations(ApiResponse response)
{
    ConversationsRead read = parseConversations(std::move(response));
    returnFreedMemory();
    return read;
}

} // namespace

const Provider<MessagingApi> messagingApiProvider { QStringLiteral("messagingApiProvider"),
    [](ProviderContainer &c) { return makeProvided<MessagingApi>(c.readShared(apiClientProvider)); } };

MessagingApi::MessagingApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QList<PhoneNumber>> MessagingApi::getPhoneNumbers()
{
    const ApiResponse response = co_await m_client->get(ApiEndpoints::smsPhoneNumbers);
    co_return dataList<PhoneNumber>(response);
}

QCoro::Task<ConversationRows> MessagingApi::getConversations(qint64 phoneNumberId)
{
    ApiRequest request
        = ApiClient::makeRequest("GET", ApiEndpoints::smsPhoneNumberConversations(phoneNumberId));
    request.maxResponseBytes = maxConversationListBytes;
    request.decodeJson = false;
    ApiResponse response = co_await m_client->send(std::move(request));
    // A large inbox takes tens of milliseconds to read: not on the UI thread.
    QFuture<ConversationsRead> reading = QtConcurrent::run(readConversations, std::move(response));
    ConversationsRead read = co_await reading;
    if (read.failure)
        std::rethrow_exception(read.failure);
    co_return std::move(read.conversations);
}

QCoro::Task<Conversation> MessagingApi::createConversation(QString externalNumber, qint64 phoneNumberId)
{
    const QJsonObject body { { QStringLiteral("external_number"), externalNumber },
        { QStringLiteral("phone_number_id"), phoneNumberId } };
    const ApiResponse response = co_await m_client->post(ApiEndpoints::smsConversations, QJsonValue(body));
    co_return Conversation::fromJson(dataOrRoot(response));
}

QCoro::Task<SmsContactsResponse> MessagingApi::getContacts(std::optional<bool> favorites, QString search)
{
    ApiQuery query;
    if (!search.isEmpty())
        query.append({ QStringLiteral("search"), search });
    if (favorites.value_or(false))
        query.append({ QStringLiteral("favorites"), QStringLiteral("true") });
    const ApiResponse response = co_await m_client->get(ApiEndpoints::smsContacts, std::move(query));
    co_return SmsContactsResponse::fromJson(bodyObject(response));
}

QCoro::Task<MessagesResponse> MessagingApi::getMessages(qint64 conversationId, std::optional<qint64> beforeId)
{
    ApiQuery query;
    if (beforeId)
        query.append({ QStringLiteral("before_id"), QString::number(*beforeId) });
    const ApiResponse response
        = co_await m_client->get(ApiEndpoints::smsConversationMessages(conversationId), std::move(query));
    co_return MessagesResponse::fromJson(response.data);
}

QCoro::Task<void> MessagingApi::markAsRead(qint64 conversationId)
{
    co_await m_client->post(ApiEndpoints::smsMarkAsRead(conversationId));
}

QCoro::Task<TimelineMessage> MessagingApi::sendMessage(qint64 conversationId, QString content,
    QList<AppFile> attachments, std::optional<qint64> phoneNumberId, QString type)
{
    ApiBody body;
    if (attachments.isEmpty()) {
        QJsonObject fields { { QStringLiteral("content"), content }, { QStringLiteral("type"), type } };
        if (phoneNumberId)
            fields.insert(QStringLiteral("phone_number_id"), *phoneNumberId);
        body = QJsonValue(fields);
    } else {
        MultipartBody form;
        form.fields.append(MultipartField::text(QStringLiteral("content"), content));
        form.fields.append(MultipartField::text(QStringLiteral("type"), QStringLiteral("mms")));
        if (phoneNumberId)
            form.fields.append(
                MultipartField::text(QStringLiteral("phone_number_id"), QString::number(*phoneNumberId)));
        for (qsizetype i = 0; i < attachments.size(); ++i) {
            form.fields.append(MultipartField::file(
                QStringLiteral("attachments[%1]").arg(i), attachments[i].name(), attachments[i].bytes()));
        }
        body = std::move(form);
    }
    const ApiResponse response
        = co_await m_client->post(ApiEndpoints::smsConversationMessages(conversationId), std::move(body));
    co_return TimelineMessage::fromJson(dataOrRoot(response));
}

} // namespace olvex
