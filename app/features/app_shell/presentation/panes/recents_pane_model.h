#pragma once

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/messaging/domain/entities/phone_number.h"

#include "pane_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace olvex {

class ConversationsNotifier;
class SelectedCallerIdNotifier;

// The recents list pane: the loaded calls of the outbound line under the pane's search; "error"
// when nothing is loaded and the load failed, else "list".
class RecentsPaneModel : public PaneRowsModel<CallRecord> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)

public:
    // Roles besides `selected`: callId, name, timeAgo, kind ("missed", "inbound", "outbound"), kindIcon
    // and kindColor (in the pane's palette), duration, hasRecording.
    enum Role {
        CallIdRole = SelectedRole + 1,
        NameRole,
        TimeAgoRole,
        KindRole,
        KindIconRole,
        KindColorRole,
        DurationRole,
        RecordingRole
    };

    explicit RecentsPaneModel(QObject *parent = nullptr);

    QString subtitle() const;
    QString view() const override;
    QString errorText() const override { return state().errorText(); }

    // The pane opened: the first page, unless the calls were loaded (or are loading) already.
    Q_INVOKABLE void start();
    void retry() override { m_calls->refresh(); }

protected:
    QVariant rowData(const CallRecord &call, int role) const override;
    QHash<int, QByteArray> rowRoleNames() const override;
    void openRow(const CallRecord &call) override;
    void search(const QString &) override { rebuild(); }

private:
    const RecentCallsState &state() const { return m_calls->state(); }
    QString lineNumber() const;
    void rebuild();

    std::shared_ptr<RecentCallsNotifier> m_calls;
    std::shared_ptr<ConversationsNotifier> m_conversations;
    std::shared_ptr<SelectedCallerIdNotifier> m_callerId;
    QList<PhoneNumber> m_lines;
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
