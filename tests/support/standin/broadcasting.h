#pragma once

#include "standin.h"

#include <QJsonObject>
#include <QString>

#include <functional>

namespace olvex::standin {

// The real-time server the stand-in points the application at. A test that starts one fills
// this in (key, secret, port, publish); without it the config names nothing reachable and
// publishing does nothing.
struct Broadcasting {
    QString key = QStringLiteral("olvex-test-key");
    QString secret = QStringLiteral("olvex-test-secret");
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
    QString scheme = QStringLiteral("ws");
    // The value of "auth_endpoint"; empty: the stand-in's own auth route.
    QString authEndpoint;
    std::function<void(const QString &channel, const QString &event, const QJsonObject &data)> publish;
};

Broadcasting &broadcasting(Standin &standin);
void broadcast(Standin &standin, const QString &channel, const QString &event, const QJsonObject &data);

// Whether the user may listen on a line's or a conversation's channel (messaging_routes.cpp).
bool ownsMessagingChannel(Standin &standin, const DemoUser &user, const QString &channel);

// The number of the user's active line (the caller ID the service puts on calls); empty: none.
QString activeLineNumber(Standin &standin, qint64 userId);

// A text from the conversation's other party: stored as the service would, then announced
// with "message.received" on the line's and the conversation's channel. Returns the message.
QJsonObject receiveMessage(Standin &standin, qint64 conversationId, const QString &content);

// Replaces the conversation's thread by `count` messages, oldest first, 20 minutes apart and
// ending now; every 25th is an MMS with a picture on the stand-in (answered 404). Announces nothing.
void fillConversation(Standin &standin, qint64 conversationId, int count);
// How many messages a page of GET …/conversations/{id}/messages holds at most (20 unless set).
void setMessagesPageSize(Standin &standin, int size);

} // namespace olvex::standin
