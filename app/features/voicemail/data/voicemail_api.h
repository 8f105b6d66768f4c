#pragma once

#include "features/voicemail/domain/voicemail.h"

#include "core/state/provider_container.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace olvex {

class ApiClient;

// A message's audio, held in memory only.
struct VoicemailAudio {
    QByteArray data;
    QString mimeType;
};

// The voicemail endpoints. Failures of the REST client reach the caller unchanged.
class VoicemailApi {
public:
    explicit VoicemailApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<VoicemailsResponse> getVoicemails(qint64 page, QString status);
    QCoro::Task<void> remove(qint64 id);
    QCoro::Task<void> markAsRead(qint64 id);
    QCoro::Task<void> markAsUnread(qint64 id);
    // Through the REST client (bearer header, renewal on 401, masked log), never a URL with
    // the token; aborted when `owner` is destroyed first. An empty body is a failure, and so is
    // one larger than `maxAudioBytes` (it is held in memory).
    QCoro::Task<VoicemailAudio> fetchAudio(qint64 id, QObject *owner);

    static constexpr qint64 maxAudioBytes = 50 * 1024 * 1024;

private:
    std::shared_ptr<ApiClient> m_client;
};

extern const Provider<VoicemailApi> voicemailApiProvider;

} // namespace olvex
