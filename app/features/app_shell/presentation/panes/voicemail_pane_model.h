#pragma once

#include "features/voicemail/presentation/providers/voicemails_notifier.h"

#include "pane_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace olvex {

// The voicemail list pane: what the shared voicemail state holds, as it holds it; "error" when
// nothing is loaded and the load failed, else "list".
class VoicemailPaneModel : public PaneRowsModel<Voicemail> {
    Q_OBJECT
    QML_ELEMENT

public:
    // Roles besides `selected`: voicemailId, name, timeAgo, isRead.
    enum Role { VoicemailIdRole = SelectedRole + 1, NameRole, TimeAgoRole, IsReadRole };

    explicit VoicemailPaneModel(QObject *parent = nullptr);

    QString view() const override;
    QString errorText() const override { return m_voicemails->state().errorText(); }

    // The pane opened: the first page, unless voicemails were loaded (or are loading).
    Q_INVOKABLE void start();
    void retry() override { m_voicemails->refresh(); }

protected:
    QVariant rowData(const Voicemail &voicemail, int role) const override;
    QHash<int, QByteArray> rowRoleNames() const override;
    void openRow(const Voicemail &voicemail) override;

private:
    std::shared_ptr<VoicemailsNotifier> m_voicemails;
};

// The voicemail detail pane: one voicemail to play, or "Not found". Opening it marks nothing.
class VoicemailCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 voicemailId MEMBER m_id WRITE setVoicemailId NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasTranscription READ hasTranscription NOTIFY changed)
    Q_PROPERTY(QString transcription READ transcription NOTIFY changed)
    // The server sent a transcription, possibly an empty one.
    Q_PROPERTY(bool transcribed READ transcribed NOTIFY changed)

public:
    explicit VoicemailCardModel(QObject *parent = nullptr);

    void setVoicemailId(qint64 id);
    bool found() const { return m_voicemail.has_value(); }
    QString title() const
    {
        return m_voicemail ? QStringLiteral("Voicemail from ") + m_voicemail->displayName() : QString();
    }
    bool hasTranscription() const { return m_voicemail && m_voicemail->hasTranscription(); }
    QString transcription() const { return m_voicemail ? m_voicemail->transcriptionText() : QString(); }
    bool transcribed() const { return m_voicemail && m_voicemail->transcription.has_value(); }

signals:
    void changed();

private:
    void update();

    std::shared_ptr<VoicemailsNotifier> m_voicemails;
    qint64 m_id = 0;
    std::optional<Voicemail> m_voicemail;
};

} // namespace olvex
