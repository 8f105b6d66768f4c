#pragma once

#include "features/voicemail/presentation/providers/voicemails_notifier.h"

#include <QAbstractListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace olvex {

// The voicemail list pane: what the shared voicemail state holds, as it holds it.
class VoicemailPaneModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    // "error" (nothing loaded, the load failed) or "list".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    enum Role { VoicemailIdRole = Qt::UserRole + 1, NameRole, TimeAgoRole, IsReadRole, SelectedRole };

    explicit VoicemailPaneModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant selectedId() const { return m_selectedId; }
    void setSelectedId(const QVariant &id);
    QString view() const;
    QString errorText() const { return m_voicemails->state().errorText(); }

    // The pane opened: the first page, unless voicemails were loaded (or are loading).
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry() { m_voicemails->refresh(); }
    Q_INVOKABLE void open(int row);

signals:
    void selectedIdChanged();
    void changed();

private:
    void rebuild();

    std::shared_ptr<VoicemailsNotifier> m_voicemails;
    QVariant m_selectedId;
    QList<Voicemail> m_rows;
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

public:
    explicit VoicemailCardModel(QObject *parent = nullptr);

    void setVoicemailId(qint64 id);
    bool found() const { return m_voicemail.has_value(); }
    QString title() const { return m_voicemail ? QStringLiteral("Voicemail from ") + m_voicemail->displayName() : QString(); }
    bool hasTranscription() const { return m_voicemail && m_voicemail->hasTranscription(); }
    QString transcription() const { return m_voicemail ? m_voicemail->transcriptionText() : QString(); }

signals:
    void changed();

private:
    void update();

    std::shared_ptr<VoicemailsNotifier> m_voicemails;
    qint64 m_id = 0;
    std::optional<Voicemail> m_voicemail;
};

} // namespace olvex
