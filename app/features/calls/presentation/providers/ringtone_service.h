#pragma once

#include "core/state/provider_container.h"

#include <olvex/platform/audio_player.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

namespace RingtoneTypes {
Q_NAMESPACE
QML_NAMED_ELEMENT(RingtoneType)

enum class RingtoneType { Incoming, Outgoing, Busy, Ended };
Q_ENUM_NS(RingtoneType)
} // namespace RingtoneTypes

using RingtoneTypes::RingtoneType;

// "RingtoneType.incoming" and the like.
QString toString(RingtoneType type);
// The packaged sound of a type, e.g. "assets/audio/ringtone.mp3".
QString assetOf(RingtoneType type);

// The local call sounds: the looped ring tone and ring-back, and the one-shot busy and
// ended tones. Starting takes several asynchronous steps; the newest play or stop wins.
class RingtoneService : public QObject {
    Q_OBJECT
public:
    // Without a player (no audio plug-in) every request is silently dropped.
    explicit RingtoneService(std::unique_ptr<platform::AudioPlayback> player, QObject *parent = nullptr);
    ~RingtoneService() override;

    // Completes when the player has been told to play (or the request was overtaken).
    QCoro::Task<void> play(RingtoneType type);
    QCoro::Task<void> stop();
    QCoro::Task<void> dispose();
    // Starts the output, so that the first ring of a session sounds as soon as later ones.
    void prepare();

    bool isPlaying() const;
    std::optional<RingtoneType> currentType() const
    {
        return m_hasType ? std::optional(m_type) : std::nullopt;
    }
    // The tone asked for last, and not stopped since, is `type` (playing or still loading).
    bool isCurrent(RingtoneType type) const { return m_hasType && m_type == type; }

private:
    std::unique_ptr<platform::AudioPlayback> m_player;
    void setCurrent(std::optional<RingtoneType> type);

    // Never an optional: the compiler may read an optional's value before its flag, and an
    // unset one's value is uninitialised memory.
    RingtoneType m_type = RingtoneType::Incoming;
    bool m_hasType = false;
    quint64 m_generation = 0;
};

extern const Provider<RingtoneService> ringtoneServiceProvider;

} // namespace olvex
