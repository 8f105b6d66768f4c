#include "qt_audio_playback.h"

#include <QAudioDevice>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace olvex::plugins {

namespace {

Q_LOGGING_CATEGORY(lcAudio, "olvex.platform.audio")

platform::PluginError failure(const QString &why)
{
    return platform::PluginError(("audio_player: " + why).toStdString());
}

#ifdef Q_OS_LINUX
// An anonymous file in RAM holding `data`, sealed against change; -1 when none can be made.
int memoryFileOf(const QByteArray &data)
{
    const int fd = memfd_create("olvex-audio", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}
#endif

} // namespace

QtAudioPlayback::QtAudioPlayback(std::chrono::milliseconds loadTimeout)
    : m_loadTimeout(loadTimeout)
{
}

QtAudioPlayback::~QtAudioPlayback()
{
    if (m_backend)
        m_backend->player.setSource({});
    releaseMemory();
}

QtAudioPlayback::Backend &QtAudioPlayback::backend()
{
    if (!m_backend) {
        m_backend = std::make_unique<Backend>();
        QMediaPlayer &player = m_backend->player;
        player.setAudioOutput(&m_backend->output);
        connect(&player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayback::updateState);
        connect(&player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && m_looping)
                QMetaObject::invokeMethod(this, &QtAudioPlayback::startNextRound, Qt::QueuedConnection);
        });
        connect(&player, &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayback::updateState);
        connect(&player, &QMediaPlayer::positionChanged, this, &QtAudioPlayback::positionChanged);
        connect(&player, &QMediaPlayer::durationChanged, this, &QtAudioPlayback::durationChanged);
        connect(&player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &message) { emit errorOccurred(message); });
    }
    return *m_backend;
}

// A source loaded here would leave a pipeline standing, which plays its next source late.
void QtAudioPlayback::prepare()
{
    backend();
}

void QtAudioPlayback::releaseMemory()
{
    m_buffer.reset();
#ifdef Q_OS_LINUX
    if (m_memoryFile >= 0)
        ::close(m_memoryFile);
#endif
    m_memoryFile = -1;
}

QCoro::Task<void> QtAudioPlayback::setAsset(QString assetPath)
{
    const QString resource = QStringLiteral(":/") + assetPath;
    if (!QFile::exists(resource))
        throw failure(QStringLiteral("no such asset: ") + assetPath);
    QMediaPlayer &player = backend().player;
    const QUrl source(QStringLiteral("qrc") + resource);
    // The same source again would restart the pipeline that stood stopped, and on an idle sound
    // server that one stalls on its first buffers: the ring tone of a second call was a stream
    // of silence. Loaded afresh it plays at once.
    if (player.source() == source)
        player.setSource({});
    player.setSource(source);
    releaseMemory();
    co_await waitUntilLoaded();
}

QCoro::Task<void> QtAudioPlayback::setBytes(QByteArray data, QString mimeType)
{
#ifdef Q_OS_LINUX
    // The backend's stream source blocks the calling thread for a second on every seek (an
    // Ogg message freezes under a dragged slider): a file in RAM is read and sought natively
    // and still never reaches the disk.
    if (const int fd = memoryFileOf(data); fd >= 0) {
        backend().player.setSource(
            QUrl::fromLocalFile(QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd)));
        releaseMemory();
        m_memoryFile = fd;
        co_await waitUntilLoaded();
        co_return;
    }
#endif
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    // The name only hints the container to the backend.
    const QString suffix = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
    backend().player.setSourceDevice(buffer.get(), QUrl(QStringLiteral("audio.") + suffix));
    releaseMemory();
    m_buffer = std::move(buffer);
    co_await waitUntilLoaded();
}

QCoro::Task<void> QtAudioPlayback::waitUntilLoaded()
{
    const QDeadlineTimer deadline(m_loadTimeout);
    QPointer<QtAudioPlayback> self(this);
    QMediaPlayer &player = backend().player;
    for (;;) {
        switch (player.mediaStatus()) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::EndOfMedia: // played out, still loaded
            m_loaded.start();
            co_return;
        case QMediaPlayer::InvalidMedia:
            throw failure(QStringLiteral("cannot play this source: ") + player.errorString());
        case QMediaPlayer::NoMedia:
            if (player.error() != QMediaPlayer::NoError)
                throw failure(player.errorString());
            break;
        default:
            break;
        }
        if (deadline.hasExpired())
            throw failure(QStringLiteral("the source did not load in time"));
        // Wakes at the next status or at the deadline. A status the backend posts from its
        // thread may arrive late; a timer of this frame drops it with the frame, where a
        // signal awaiter would be called after it is gone.
        QTimer wake;
        wake.setSingleShot(true);
        connect(&player, &QMediaPlayer::mediaStatusChanged, &wake, [&wake] { wake.start(0); });
        wake.start(std::max<qint64>(1, deadline.remainingTime()));
        co_await wake;
        if (!self)
            co_return;
    }
}

// Qt's own looping seeks the played-out pipeline back to its start, and on an idle sound server
// that one often plays silence from then on: one ring, then nothing. Each round starts afresh.
void QtAudioPlayback::setLooping(bool on)
{
    m_looping = on;
}

void QtAudioPlayback::startNextRound()
{
    if (m_looping && m_playing && m_backend->player.mediaStatus() == QMediaPlayer::EndOfMedia)
        play();
}

void QtAudioPlayback::setSpeed(double speed)
{
    backend().player.setPlaybackRate(speed);
}

void QtAudioPlayback::setVolume(double volume)
{
    backend().output.setVolume(float(volume));
}

void QtAudioPlayback::setOutputDevice(const QString &deviceId)
{
    if (!deviceId.isEmpty()) {
        const QByteArray id = deviceId.toUtf8();
        for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
            if (device.id() == id) {
                backend().output.setDevice(device);
                return;
            }
        }
        qCWarning(lcAudio) << "No audio output" << deviceId << "- using the default";
    }
    backend().output.setDevice(QMediaDevices::defaultAudioOutput());
}

void QtAudioPlayback::play()
{
    QMediaPlayer &player = backend().player;
    m_playing = true;
    // A pipeline that stood stopped (loaded a while ago, or played out) stalls on an idle sound
    // server when restarted: seconds of silence, then a fragment, while the position stands
    // still. Loaded afresh from memory it plays at once, from where it stood.
    const bool stood = !m_loaded.isValid() || m_loaded.elapsed() > 200;
    if (stood && player.playbackState() == QMediaPlayer::StoppedState && !m_buffer
        && !player.source().isEmpty()) {
        const qint64 at = player.mediaStatus() == QMediaPlayer::EndOfMedia ? 0 : player.position();
        const QUrl source = player.source();
        player.setSource({});
        player.setSource(source);
        if (at > 0)
            player.setPosition(at);
    }
    player.play();
}

// Without a player nothing plays: these have nothing to change.
void QtAudioPlayback::pause()
{
    m_playing = false;
    if (m_backend)
        m_backend->player.pause();
}

void QtAudioPlayback::stop()
{
    m_playing = false;
    if (m_backend)
        m_backend->player.stop();
}

void QtAudioPlayback::seek(qint64 positionMs)
{
    if (m_backend)
        m_backend->player.setPosition(positionMs);
}

qint64 QtAudioPlayback::positionMs() const
{
    return m_backend ? m_backend->player.position() : 0;
}

qint64 QtAudioPlayback::durationMs() const
{
    return m_backend ? m_backend->player.duration() : 0;
}

platform::AudioPlayback::State QtAudioPlayback::state() const
{
    return m_state;
}

void QtAudioPlayback::updateState()
{
    State next = State::Ready;
    const QMediaPlayer &player = m_backend->player;
    switch (player.playbackState()) {
    case QMediaPlayer::PlayingState:
        next = State::Playing;
        break;
    case QMediaPlayer::PausedState:
        next = State::Paused;
        break;
    case QMediaPlayer::StoppedState:
        switch (player.mediaStatus()) {
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::InvalidMedia:
            next = State::Idle;
            break;
        case QMediaPlayer::LoadingMedia:
            next = State::Loading;
            break;
        case QMediaPlayer::EndOfMedia:
            next = m_looping && m_playing ? m_state : State::Completed; // the next round follows
            break;
        default:
            next = State::Ready;
        }
    }
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged(next);
}

} // namespace olvex::plugins
