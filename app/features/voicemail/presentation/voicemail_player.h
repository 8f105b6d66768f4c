#pragma once

#include <olvex/platform/audio_player.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace olvex {

class VoicemailsNotifier;

// Plays one voicemail inline: fetches its audio into memory, then play and pause, seek,
// speed and the position texts. Nothing plays before the user asks; destroying it stops
// playback and cancels a fetch still running.
class VoicemailPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 voicemailId READ voicemailId WRITE setVoicemailId NOTIFY voicemailIdChanged)
    Q_PROPERTY(bool isPreparing READ isPreparing NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY positionChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY positionChanged)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(QStringList speedLabels READ speedLabels CONSTANT)
    // The entry of `speedLabels` the menu marks as chosen.
    Q_PROPERTY(int speedIndex READ speedIndex NOTIFY changed)

public:
    explicit VoicemailPlayer(QObject *parent = nullptr);
    ~VoicemailPlayer() override;

    qint64 voicemailId() const { return m_voicemailId; }
    // Setting the id starts preparing that voicemail's audio.
    void setVoicemailId(qint64 id);
    bool isPreparing() const { return m_preparing; }
    const QString &loadError() const { return m_loadError; }
    bool playing() const;
    double sliderValue() const;
    QString positionText() const;
    QString durationText() const;
    double speed() const { return m_speed; }
    QString speedText() const;
    static QStringList speedLabels();
    int speedIndex() const;

    // Pause while playing; after the end from the start; else play.
    Q_INVOKABLE void togglePlay();
    // `value` in 0..1 of the duration (0 while it is unknown).
    Q_INVOKABLE void seekTo(double value);
    Q_INVOKABLE void chooseSpeed(int index);
    Q_INVOKABLE void retry() { prepare(); }

    // "mm:ss" of whole minutes (not limited to 59) and seconds.
    static QString clockText(qint64 ms);
    // At least one decimal: 1.0x, 0.75x, 2.0x.
    static QString speedButtonText(double speed);

signals:
    void voicemailIdChanged();
    void changed();
    void positionChanged();

private:
    void prepare();
    QCoro::Task<void> load(quint64 attempt);
    platform::AudioPlayback::State playbackState() const;

    std::shared_ptr<VoicemailsNotifier> m_voicemails;
    std::unique_ptr<platform::AudioPlayback> m_playback;
    // Stands for one fetch: replaced by every retry, so that the older fetch is cancelled.
    std::unique_ptr<QObject> m_fetch;
    qint64 m_voicemailId = 0;
    quint64 m_attempt = 0;
    bool m_preparing = false;
    QString m_loadError;
    double m_speed = 1.0;
    qint64 m_positionMs = 0;
};

} // namespace olvex
