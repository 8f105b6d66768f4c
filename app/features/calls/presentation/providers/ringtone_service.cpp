#include "ringtone_service.h"

#include "core/platform/platform.h"

#include <QLoggingCategory>
#include <QPointer>

namespace olvex {

namespace {
#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcRingtone, "olvex.ringtone", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcRingtone, "olvex.ringtone")
#endif
} // namespace

const Provider<RingtoneService> ringtoneServiceProvider { QStringLiteral("ringtoneServiceProvider"),
    [](ProviderContainer &c) {
        auto *player = Platform::get<platform::AudioPlayer>();
        auto service = makeProvided<RingtoneService>(player ? player->createPlayback() : nullptr);
        // Disposed with its provider: the player is released at once, not when the last holder lets go.
        QObject::connect(
            &c, &ProviderContainer::invalidated, service.get(), [raw = service.get()](const QString &name) {
                if (name == ringtoneServiceProvider.name())
                    raw->dispose();
            });
        return service;
    } };

QString toString(RingtoneType type)
{
    switch (type) {
    case RingtoneType::Incoming:
        return QStringLiteral("RingtoneType.incoming");
    case RingtoneType::Outgoing:
        return QStringLiteral("RingtoneType.outgoing");
    case RingtoneType::Busy:
        return QStringLiteral("RingtoneType.busy");
    case RingtoneType::Ended:
        break;
    }
    return QStringLiteral("RingtoneType.ended");
}

QString assetOf(RingtoneType type)
{
    switch (type) {
    case RingtoneType::Incoming:
        return QStringLiteral("assets/audio/ringtone.mp3");
    case RingtoneType::Outgoing:
        return QStringLiteral("assets/audio/ringback.mp3");
    case RingtoneType::Busy:
        return QStringLiteral("assets/audio/busy.mp3");
    case RingtoneType::Ended:
        break;
    }
    return QStringLiteral("assets/audio/ended.mp3");
}

RingtoneService::RingtoneService(std::unique_ptr<platform::AudioPlayback> player, QObject *parent)
    : QObject(parent)
    , m_player(std::move(player))
{
}

RingtoneService::~RingtoneService() = default;

QCoro::Task<void> RingtoneService::play(RingtoneType type)
{
    const quint64 generation = ++m_generation;
    QPointer<RingtoneService> self(this);
    const auto overtaken
        = [self, generation] { return !self || self->m_generation != generation || !self->m_player; };
    try {
        if (!m_player)
            co_return;
        m_player->stop();
    } catch (const std::exception &e) {
        qCDebug(lcRingtone).noquote() << "Ringtone stop failed:" << e.what();
    }
    if (overtaken())
        co_return;
    setCurrent(type);
    try {
        co_await m_player->setAsset(assetOf(type));
        if (overtaken())
            co_return;
        m_player->setLooping(type == RingtoneType::Incoming || type == RingtoneType::Outgoing);
        m_player->play();
    } catch (const std::exception &e) {
        if (self)
            qCDebug(lcRingtone).noquote() << "Ringtone playback failed:" << e.what();
    }
}

QCoro::Task<void> RingtoneService::stop()
{
    ++m_generation;
    setCurrent(std::nullopt);
    try {
        if (m_player)
            m_player->stop();
    } catch (const std::exception &e) {
        qCDebug(lcRingtone).noquote() << "Ringtone stop failed:" << e.what();
    }
    co_return;
}

QCoro::Task<void> RingtoneService::dispose()
{
    ++m_generation;
    setCurrent(std::nullopt);
    m_player.reset();
    co_return;
}

void RingtoneService::prepare()
{
    try {
        if (m_player)
            m_player->prepare();
    } catch (const std::exception &e) {
        qCDebug(lcRingtone).noquote() << "Ringtone output did not start:" << e.what();
    }
}

void RingtoneService::setCurrent(std::optional<RingtoneType> type)
{
    m_hasType = type.has_value();
    m_type = type.value_or(RingtoneType::Incoming);
}

bool RingtoneService::isPlaying() const
{
    return m_player && m_player->state() == platform::AudioPlayback::State::Playing;
}

} // namespace olvex
