/*
 * Loads one voicemail's audio and drives its playback for QML. Setting an id or retrying goes
 * through prepare(), which clears the old state and starts load() with a new attempt number; the
 * playback object becomes available to the controls only once its bytes are set. Results of an
 * outdated attempt are dropped by comparing that number after each wait. Playback signals are then
 * forwarded as changed and positionChanged, from which the slider and texts are re-read.
 */
#include "voicemail_player.h"

#include "providers/voicemails_notifier.h"

#include "core/platform/platform.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

namespace olvex {

namespace {
// The order is that of speedLabels(), and chooseSpeed() takes an index into it.
constexpr std::array<double, 6> s_speeds { 0.5, 0.75, 1.0, 1.25, 1.5, 2.0 };
using State = platform::AudioPlayback::State;
} // namespace

VoicemailPlayer::VoicemailPlayer(QObject *parent)
    : QObject(parent)
    , m_voicemails(ProviderContainer::current().readShared(voicemailsProvider))
{
}

VoicemailPlayer::~VoicemailPlayer() = default;

void VoicemailPlayer::setVoicemailId(qint64 id)
{
    // Setting the same id again is ignored while its audio is ready or loading. After a failed
    // load both tests are false, so the same id starts a new attempt; so does a first id equal to
    // the default 0.
    if (id == m_voicemailId && (m_playback || m_preparing))
        return;
    m_voicemailId = id;
    emit voicemailIdChanged();
    prepare();
}

void VoicemailPlayer::prepare()
{
    m_preparing = true;
    m_loadError.clear();
    m_positionMs = 0;
    emit changed();
    emit positionChanged();
    // Raising the number makes every earlier load() outdated.
    load(++m_attempt);
}

QCoro::Task<void> VoicemailPlayer::load(quint64 attempt)
{
    const QPointer<VoicemailPlayer> alive(this);
    m_fetch = std::make_unique<QObject>();
    m_playback.reset();
    bool ok = true;
    try {
        const VoicemailAudio audio = co_await m_voicemails->fetchAudio(m_voicemailId, m_fetch.get());
        // alive has to be tested first, as reading m_attempt needs a living object. If attempt 1
        // is waiting when another id starts attempt 2, the first resumes, finds 1 against 2 and
        // leaves without touching the new state.
        if (!alive || attempt != m_attempt)
            co_return;
        auto playback = Platform::require<platform::AudioPlayer>().createPlayback();
        // A speed chosen for an earlier voicemail carries over to this one.
        playback->setSpeed(m_speed);
        co_await playback->setBytes(audio.data, audio.mimeType);
        if (!alive || attempt != m_attempt)
            co_return;
        // Connected only after the bytes are set, so earlier signals are not forwarded; the two
        // emits at the end publish the state reached by then.
        connect(playback.get(), &platform::AudioPlayback::stateChanged, this, &VoicemailPlayer::changed);
        connect(playback.get(), &platform::AudioPlayback::durationChanged, this,
            &VoicemailPlayer::positionChanged);
        connect(playback.get(), &platform::AudioPlayback::positionChanged, this, [this](qint64 ms) {
            m_positionMs = ms;
            emit positionChanged();
        });
        m_playback = std::move(playback);
    } catch (...) {
        ok = false;
    }
    // Repeated for the path through the catch, so that a failed outdated attempt cannot put its
    // error on the current one.
    if (!alive || attempt != m_attempt)
        co_return;
    m_preparing = false;
    if (!ok)
        m_loadError = QStringLiteral("Failed to load audio");
    emit changed();
    emit positionChanged();
}

platform::AudioPlayback::State VoicemailPlayer::playbackState() const
{
    return m_playback ? m_playback->state() : State::Idle;
}

bool VoicemailPlayer::playing() const
{
    return playbackState() == State::Playing;
}

double VoicemailPlayer::sliderValue() const
{
    const qint64 duration = m_playback ? m_playback->durationMs() : 0;
    // The guard avoids dividing by an unknown duration. 1500 of 6000 ms gives 0.25, and a position
    // past the end stays at 1.0.
    return duration < 1 ? 0.0 : std::clamp(double(m_positionMs) / double(duration), 0.0, 1.0);
}

QString VoicemailPlayer::positionText() const
{
    return clockText(m_positionMs);
}

QString VoicemailPlayer::durationText() const
{
    return clockText(m_playback ? std::max<qint64>(0, m_playback->durationMs()) : 0);
}

QString VoicemailPlayer::speedText() const
{
    return speedButtonText(m_speed);
}

QStringList VoicemailPlayer::speedLabels()
{
    QStringList labels;
    for (double s : s_speeds)
        labels << QString::number(s) + QLatin1Char('x');
    return labels;
}

int VoicemailPlayer::speedIndex() const
{
    // Exact comparison of doubles works here because m_speed starts at 1.0, which is in the table,
    // and is later assigned only from the table.
    const auto at = std::find(s_speeds.begin(), s_speeds.end(), m_speed);
    return at == s_speeds.end() ? -1 : int(at - s_speeds.begin());
}

void VoicemailPlayer::togglePlay()
{
    if (!m_playback)
        return;
    switch (m_playback->state()) {
    case State::Playing:
        m_playback->pause();
        break;
    case State::Completed:
        // Rewinds before playing, and sets the position here so the slider returns to the start
        // without waiting for a signal.
        m_playback->seek(0);
        m_positionMs = 0;
        emit positionChanged();
        m_playback->play();
        break;
    default:
        m_playback->play();
    }
}

void VoicemailPlayer::seekTo(double value)
{
    const qint64 duration = m_playback ? m_playback->durationMs() : 0;
    // 0.25 of 6001 ms is 1500.25, rounded to 1500. Without a playback or a known duration the
    // target is 0.
    const qint64 target = duration < 1 ? 0 : std::llround(std::clamp(value, 0.0, 1.0) * double(duration));
    if (m_playback)
        m_playback->seek(target);
    m_positionMs = target;
    emit positionChanged();
}

void VoicemailPlayer::chooseSpeed(int index)
{
    if (index < 0 || index >= int(s_speeds.size()))
        return;
    // Kept even when nothing is loaded; the next load() applies it.
    m_speed = s_speeds[size_t(index)];
    if (m_playback)
        m_playback->setSpeed(m_speed);
    emit changed();
}

QString VoicemailPlayer::clockText(qint64 ms)
{
    // Part seconds are cut off: 125900 ms shows 02:05, and 3725000 ms shows 62:05. Negative input
    // shows 00:00.
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString VoicemailPlayer::speedButtonText(double speed)
{
    // QString::number drops a zero fraction, so 1.0 arrives as "1" and gets ".0" back, while 0.75
    // is left alone. The menu labels skip this step and read "1x".
    QString text = QString::number(speed);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

} // namespace olvex
