#pragma once

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/messaging/domain/entities/phone_number.h"

#include <QAbstractListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace olvex {

class ConversationsNotifier;
class SelectedCallerIdNotifier;

// The recents list pane: the loaded calls of the outbound line under the pane's search.
class RecentsPaneModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // "error" (nothing loaded, the load failed) or "list".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    enum Role { CallIdRole = Qt::UserRole + 1, NameRole, TimeAgoRole, KindRole, DurationRole, RecordingRole, SelectedRole };

    explicit RecentsPaneModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant selectedId() const { return m_selectedId; }
    void setSelectedId(const QVariant &id);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    QString subtitle() const;
    QString view() const;
    QString errorText() const { return state().errorText(); }

    // The pane opened: the first page, unless the calls were loaded (or are loading) already.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry() { m_calls->refresh(); }
    Q_INVOKABLE void open(int row);

signals:
    void selectedIdChanged();
    void queryChanged();
    void changed();

private:
    const RecentCallsState &state() const { return m_calls->state(); }
    QString lineNumber() const;
    void rebuild();

    std::shared_ptr<RecentCallsNotifier> m_calls;
    std::shared_ptr<ConversationsNotifier> m_conversations;
    std::shared_ptr<SelectedCallerIdNotifier> m_callerId;
    QVariant m_selectedId;
    QString m_query;
    QList<PhoneNumber> m_lines;
    QList<CallRecord> m_rows;
};

// The call detail pane: one loaded call, or "Call not found".
class CallCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 callId MEMBER m_id WRITE setCallId NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString number READ number NOTIFY changed)
    Q_PROPERTY(QString time READ time NOTIFY changed)
    Q_PROPERTY(QString duration READ duration NOTIFY changed)

public:
    explicit CallCardModel(QObject *parent = nullptr);

    void setCallId(qint64 id);
    bool found() const { return m_call.has_value(); }
    QString name() const { return m_call ? m_call->displayName() : QString(); }
    QString number() const { return m_call ? m_call->effectivePhoneNumber() : QString(); }
    QString time() const;
    QString duration() const { return m_call ? m_call->formattedDuration() : QString(); }

signals:
    void changed();

private:
    void update();

    std::shared_ptr<RecentCallsNotifier> m_calls;
    qint64 m_id = 0;
    std::optional<CallRecord> m_call;
};

} // namespace olvex
