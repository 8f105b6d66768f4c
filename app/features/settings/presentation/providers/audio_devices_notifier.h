#pragma once

#include "core/state/provider_container.h"

#include <olvex/platform/audio_player.h>
#include <olvex/platform/webrtc_media.h>

#include <QAbstractListModel>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

// The microphones and speakers the media stack lists and the two device checks. Held for
// the run in memory only: calls keep using the system's devices.
struct AudioDevicesState {
    QList<platform::MediaDeviceInfo> inputDevices;
    QList<platform::MediaDeviceInfo> outputDevices;
    std::optional<QString> selectedInputId;
    std::optional<QString> selectedOutputId;
    bool isLoading = false;
    bool isTestingMic = false;
    bool isTestingSpeakers = false;
    double micLevel = 0.0;
    std::optional<QString> error;
};

// The choices of one device selector: label ("Default Device" when the device has none) and
// id, or the single "No devices found" row that stands for no device.
class AudioDeviceOptions : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by AudioDevicesNotifier")
public:
    // Roles: label ("Default Device" for an unnamed one), deviceId. Without devices, one row
    // "No devices found" with an empty deviceId.
    enum Role { LabelRole = Qt::UserRole + 1, DeviceIdRole };
    using QAbstractListModel::QAbstractListModel;

    void setDevices(const QList<platform::MediaDeviceInfo> &devices);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The row of the device, or -1 (the selector then shows its hint).
    Q_INVOKABLE int indexOf(const QString &deviceId) const;
    Q_INVOKABLE QString deviceIdAt(int row) const;

private:
    QList<platform::MediaDeviceInfo> m_devices;
};

class AudioDevicesNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from audioDevicesProvider")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool hasInputs READ hasInputs NOTIFY stateChanged)
    Q_PROPERTY(bool isTestingMic READ isTestingMic NOTIFY stateChanged)
    Q_PROPERTY(bool isTestingSpeakers READ isTestingSpeakers NOTIFY stateChanged)
    Q_PROPERTY(double micLevel READ micLevel NOTIFY stateChanged)
    Q_PROPERTY(bool micHeard READ micHeard NOTIFY stateChanged)
    Q_PROPERTY(bool micLoud READ micLoud NOTIFY stateChanged)
    Q_PROPERTY(QString selectedInputId READ selectedInputId NOTIFY stateChanged)
    Q_PROPERTY(QString selectedOutputId READ selectedOutputId NOTIFY stateChanged)
    Q_PROPERTY(olvex::AudioDeviceOptions *inputs READ inputs CONSTANT)
    Q_PROPERTY(olvex::AudioDeviceOptions *outputs READ outputs CONSTANT)
public:
    explicit AudioDevicesNotifier(QObject *parent = nullptr);
    ~AudioDevicesNotifier() override;

    const AudioDevicesState &state() const { return m_state; }
    bool isLoading() const { return m_state.isLoading; }
    bool hasInputs() const { return !m_state.inputDevices.isEmpty(); }
    bool isTestingMic() const { return m_state.isTestingMic; }
    bool isTestingSpeakers() const { return m_state.isTestingSpeakers; }
    double micLevel() const { return m_state.micLevel; }
    // Sound reaches the microphone: above 0.1; too loud: above 0.8.
    static bool isHeard(double level) { return level > 0.1; }
    static bool isLoud(double level) { return level > 0.8; }
    bool micHeard() const { return isHeard(m_state.micLevel); }
    bool micLoud() const { return isLoud(m_state.micLevel); }
    QString selectedInputId() const { return m_state.selectedInputId.value_or(QString()); }
    QString selectedOutputId() const { return m_state.selectedOutputId.value_or(QString()); }
    AudioDeviceOptions *inputs() { return &m_inputs; }
    AudioDeviceOptions *outputs() { return &m_outputs; }

    QCoro::Task<void> loadDevices();
    void setInputDevice(const QString &deviceId);
    void setOutputDevice(const QString &deviceId);
    QCoro::Task<void> startMicTest();
    void stopMicTest();
    QCoro::Task<void> startSpeakerTest();
    void stopSpeakerTest();

    // For the page, which does not wait.
    Q_INVOKABLE void refresh() { loadDevices(); }
    Q_INVOKABLE void selectInput(const QString &deviceId) { setInputDevice(deviceId); }
    Q_INVOKABLE void selectOutput(const QString &deviceId) { setOutputDevice(deviceId); }
    Q_INVOKABLE void testMic() { startMicTest(); }
    Q_INVOKABLE void stopMic() { stopMicTest(); }
    Q_INVOKABLE void testSpeakers() { startSpeakerTest(); }
    Q_INVOKABLE void stopSpeakers() { stopSpeakerTest(); }

signals:
    void stateChanged();

private:
    void setState(AudioDevicesState next);

    AudioDevicesState m_state;
    AudioDeviceOptions m_inputs;
    AudioDeviceOptions m_outputs;
    std::unique_ptr<platform::AudioPlayback> m_player;
    std::shared_ptr<platform::MediaStream> m_capture;
    QTimer m_levelTimer;
    bool m_openingCapture = false;
    quint64 m_micGeneration = 0;
};

// Made on the first visit of the audio page; sign-out resets it, which stops both checks.
extern const Provider<AudioDevicesNotifier> audioDevicesProvider;

// How the audio page reaches the notifier of the run (a page lives shorter than it).
class AudioDevicesSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(olvex::AudioDevicesNotifier *notifier READ notifier CONSTANT)
public:
    explicit AudioDevicesSource(QObject *parent = nullptr);
    AudioDevicesNotifier *notifier() const { return m_notifier; }

private:
    AudioDevicesNotifier *m_notifier;
};

} // namespace olvex
