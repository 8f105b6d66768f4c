#pragma once

#include "call_screen_base.h"

#include "shared/widgets/lasting_message.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// One transfer or conference sheet: runs one operation at a time, then either tells its
// success in the lasting message bar (which outlives the call page) and may ask to close, or
// keeps the sheet open with an error. Destroyed with the sheet, so an operation that returns
// after it closed has no effect.
class CallSheetModel : public CallScreenBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY sheetChanged)
    Q_PROPERTY(QString errorText READ errorText WRITE setErrorText NOTIFY sheetChanged)
    Q_PROPERTY(bool callGone READ callGone NOTIFY changed)
    Q_PROPERTY(QString conferenceRoom READ conferenceRoom NOTIFY changed)
    Q_PROPERTY(QString storedExtension READ storedExtension CONSTANT)
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall NOTIFY changed)
    Q_PROPERTY(bool hasConsultCall READ hasConsultCall NOTIFY changed)
public:
    explicit CallSheetModel(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    void setErrorText(const QString &text);
    bool callGone() const;
    QString conferenceRoom() const { return state().conferenceRoomText(); }
    QString storedExtension() const { return m_storedExtension; }
    bool hasActiveCall() const { return state().hasActiveCall(); }
    bool hasConsultCall() const { return state().consultSession.has_value(); }

    Q_INVOKABLE void blindTransfer(const QString &destination);
    Q_INVOKABLE void attendedTransfer(const QString &destination);
    Q_INVOKABLE void sendToConference(const QString &extension);
    Q_INVOKABLE void joinConference(const QString &extension);
    Q_INVOKABLE void mergeCalls();
    Q_INVOKABLE void addParticipant(const QString &number);

signals:
    void sheetChanged();
    // The operation succeeded; `close` asks the sheet to close.
    void finished(bool close);
    void participantAdded();

private:
    struct Outcome {
        QString message; // shown on success
        LastingMessage::Tone tone;
        bool closeOnSuccess;
        QString failure;
        // A transfer the far end refused says why instead of `failure`.
        bool tellsRefusal = false;
    };
    // Starts `operation` unless one runs or `input` is blank (`blankError`); empty input text
    // skips the check.
    bool begin(const QString &input, const QString &blankError);
    QCoro::Task<void> run(QCoro::Task<bool> operation, Outcome outcome, bool signalAdded = false);
    void setBusy(bool busy);

    QPointer<LastingMessage> m_messages;
    bool m_busy = false;
    QString m_errorText;
    QString m_storedExtension;
};

} // namespace olvex
