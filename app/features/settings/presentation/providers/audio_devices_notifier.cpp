#include "audio_devices_notifier.h"

#include "core/error/failure_text.h"
#include "core/platform/platform.h"

#include <QLoggingCategory>
#include <QPointer>

namespace olvex {

namespace {

Q_LOGGING_CATEGORY(audioLog, "olvex.settings.audio")

const QString ringtoneAsset = QStringLiteral("assets/audio/ringtone.mp3");

// The first device when nothing is chosen or the chosen one is gone; an empty list keeps the choice.
std::optional<QString> choose(
    const QList<platform::MediaDeviceInfo> &devices, const std::optional<QString> &selected)
{
    if (devices.isEmpty())
        return selected;
    const bool present = selected
        && std::any_of(devices.begin(), devices.end(),
            [&](const platform::MediaDeviceInfo &d) { return d.deviceId == *selected; });
    return present ? selected : std::optional<QString>(devices.constFirst().deviceId);
}

QCoro::Task<void> probePermission(platform::WebRtcMedia &media)
{
    // Opening the microphone once is what lets a platform that asks the user do so now, and
    // one that withholds device labels until then give them.
    try {
        const std::shared_ptr<platform::MediaStream> stream = co_await media.getUserMedia();
        if (stream)
            stream->stop();
    } catch (...) {
        qCWarning(audioLog).noquote()
            << "Initial permission check failed: " + failureText(std::current_exception());
    }
}

} // namespace

const Provider<AudioDevicesNotifier> audioDevicesProvider { QStringLiteral("audioDevicesProvider"),
    [](ProviderContainer &) { return makeProvided<AudioDevicesNotifier>(); } };

AudioDevicesSource::AudioDevicesSource(QObject *parent)
    : QObject(parent)
    , m_notifier(&ProviderContainer::current().read(audioDevicesProvider))
{
}

void AudioDeviceOptions::setDevices(const QList<platform::MediaDeviceInfo> &devices)
{
    if (devices == m_devices)
        return;
    beginResetModel();
    m_devices = devices;
    endResetModel();
}

int AudioDeviceOptions::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max<int>(1, int(m_devices.size()));
}

QVariant AudioDeviceOptions::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (m_devices.isEmpty())
        return role == LabelRole ? QVariant(QStringLiteral("No devices found")) : QVariant(QString());
    const platform::MediaDeviceInfo &d = m_devices.value(index.row());
    if (role == LabelRole)
        return d.label.isEmpty() ? QStringLiteral("Default Device") : d.label;
    return role == DeviceIdRole ? QVariant(d.deviceId) : QVariant();
}

QHash<int, QByteArray> AudioDeviceOptions::roleNames() const
{
    return { { LabelRole, "label" }, { DeviceIdRole, "deviceId" } };
}

int AudioDeviceOptions::indexOf(const QString &deviceId) const
{
    if (m_devices.isEmpty())
        return 0; // "No devices found" is then the current choice
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices.at(i).deviceId == deviceId)
            return i;
    }
    return -1;
}

QString AudioDeviceOptions::deviceIdAt(int row) const
{
    return m_devices.value(row).deviceId;
}

AudioDevicesNotifier::AudioDevicesNotifier(QObject *parent)
    : QObject(parent)
{
    if (auto *player = Platform::get<platform::AudioPlayer>())
        m_player = player->createPlayback();
    m_levelTimer.setInterval(100);
    connect(&m_levelTimer, &QTimer::timeout, this, [this] {
        if (!m_capture)
            return;
        AudioDevicesState next = m_state;
        next.micLevel = std::clamp(m_capture->level(), 0.0, 1.0);
        setState(std::move(next));
    });
    QTimer::singleShot(500, this, [this] { loadDevices(); });
}

AudioDevicesNotifier::~AudioDevicesNotifier()
{
    m_player.reset();
    if (m_capture)
        m_capture->stop();
}

void AudioDevicesNotifier::setState(AudioDevicesState next)
{
    m_state = std::move(next);
    m_inputs.setDevices(m_state.inputDevices);
    m_outputs.setDevices(m_state.outputDevices);
    emit stateChanged();
}

QCoro::Task<void> AudioDevicesNotifier::loadDevices()
{
    QPointer<AudioDevicesNotifier> self(this);
    AudioDevicesState loading = m_state;
    loading.isLoading = true;
    loading.error.reset();
    setState(std::move(loading));
    auto *media = Platform::get<platform::WebRtcMedia>();
    try {
        if (!media)
            throw platform::MediaError("NotSupportedError: no media stack");
        co_await probePermission(*media);
        if (!self)
            co_return;
        const QList<platform::MediaDeviceInfo> devices = co_await media->enumerateDevices();
        if (!self)
            co_return;
        AudioDevicesState next = m_state;
        next.inputDevices.clear();
        next.outputDevices.clear();
        for (const platform::MediaDeviceInfo &d : devices) {
            if (d.kind == QLatin1String("audioinput"))
                next.inputDevices.append(d);
            else if (d.kind == QLatin1String("audiooutput"))
                next.outputDevices.append(d);
        }
        qCDebug(audioLog).noquote() << "Found" << next.inputDevices.size() << "input devices";
        qCDebug(audioLog).noquote() << "Found" << next.outputDevices.size() << "output devices";
        next.selectedInputId = choose(next.inputDevices, next.selectedInputId);
        next.selectedOutputId = choose(next.outputDevices, next.selectedOutputId);
        next.isLoading = false;
        setState(std::move(next));
    } catch (...) {
        const QString text = failureText(std::current_exception());
        qCWarning(audioLog).noquote() << "Failed to load audio devices: " + text;
        if (self) {
            AudioDevicesState next = m_state;
            next.isLoading = false;
            next.error = text;
            setState(std::move(next));
        }
    }
}

void AudioDevicesNotifier::setInputDevice(const QString &deviceId)
{
    if (m_state.selectedInputId == deviceId)
        return;
    AudioDevicesState next = m_state;
    next.selectedInputId = deviceId;
    setState(std::move(next));
    qCDebug(audioLog).noquote() << "Selected input device: " + deviceId;
    if (m_state.isTestingMic) {
        stopMicTest();
        startMicTest();
    }
}

void AudioDevicesNotifier::setOutputDevice(const QString &deviceId)
{
    if (m_state.selectedOutputId == deviceId)
        return;
    AudioDevicesState next = m_state;
    next.selectedOutputId = deviceId;
    setState(std::move(next));
    qCDebug(audioLog).noquote() << "Selected output device: " + deviceId;
    if (m_state.isTestingSpeakers) {
        stopSpeakerTest();
        startSpeakerTest();
    }
}

QCoro::Task<void> AudioDevicesNotifier::startMicTest()
{
    // One capture at a time, also while the first one is still opening.
    if (m_state.isTestingMic || m_openingCapture)
        co_return;
    auto *media = Platform::get<platform::WebRtcMedia>();
    if (!media)
        co_return;
    QPointer<AudioDevicesNotifier> self(this);
    m_openingCapture = true;
    const quint64 generation = ++m_micGeneration;
    std::shared_ptr<platform::MediaStream> stream;
    try {
        stream = co_await media->getUserMedia(selectedInputId());
    } catch (...) {
        qCWarning(audioLog).noquote() << "Failed to start mic test: " + failureText(std::current_exception());
    }
    if (!self) {
        if (stream)
            stream->stop();
        co_return;
    }
    m_openingCapture = false;
    if (!stream || generation != m_micGeneration) {
        if (stream)
            stream->stop(); // stopped while it was opening
        co_return;
    }
    m_capture = std::move(stream);
    AudioDevicesState next = m_state;
    next.isTestingMic = true;
    setState(std::move(next));
    m_levelTimer.start();
}

void AudioDevicesNotifier::stopMicTest()
{
    ++m_micGeneration;
    m_openingCapture = false;
    m_levelTimer.stop();
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
    AudioDevicesState next = m_state;
    next.isTestingMic = false;
    next.micLevel = 0.0;
    setState(std::move(next));
}

QCoro::Task<void> AudioDevicesNotifier::startSpeakerTest()
{
    if (m_state.isTestingSpeakers || !m_player)
        co_return;
    QPointer<AudioDevicesNotifier> self(this);
    AudioDevicesState next = m_state;
    next.isTestingSpeakers = true;
    setState(std::move(next));
    try {
        m_player->setOutputDevice(selectedOutputId());
        co_await m_player->setAsset(ringtoneAsset);
        if (!self || !m_state.isTestingSpeakers)
            co_return; // stopped while loading
        m_player->setLooping(true);
        m_player->play();
    } catch (...) {
        qCWarning(audioLog).noquote()
            << "Failed to start speaker test: " + failureText(std::current_exception());
        if (self) {
            AudioDevicesState failed = m_state;
            failed.isTestingSpeakers = false;
            setState(std::move(failed));
        }
    }
}

void AudioDevicesNotifier::stopSpeakerTest()
{
    if (m_player)
        m_player->stop();
    AudioDevicesState next = m_state;
    next.isTestingSpeakers = false;
    setState(std::move(next));
}

} // namespace olvex
