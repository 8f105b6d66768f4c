#pragma once

#include "features/messaging/presentation/providers/conversations_notifier.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace olvex {

class SelectedCallerIdNotifier;

// The messages list pane: the inbox line's conversations under the pane's search, the inbox
// line selector, which follows the outbound line, and "New message".
class MessagesPaneModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // "loading", "error", "empty" or "list".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QStringList lineLabels READ lineLabels NOTIFY changed)
    Q_PROPERTY(int lineIndex READ lineIndex NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)

public:
    enum Role { ConversationIdRole = Qt::UserRole + 1, NameRole, InitialsRole, SubtitleRole, UnreadRole, WeekdayRole, SelectedRole };

    explicit MessagesPaneModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant selectedId() const { return m_selectedId; }
    void setSelectedId(const QVariant &id);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    QString view() const;
    QString errorText() const;
    QStringList lineLabels() const;
    int lineIndex() const;
    bool canCreate() const { return state().selectedPhoneNumberId.has_value(); }

    // Entering the section: load what the inbox lacks (run once, after the pane is built).
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry() { start(); }
    // Makes the line the outbound line, then the inbox.
    Q_INVOKABLE void chooseLine(int index);
    Q_INVOKABLE void newMessage();
    Q_INVOKABLE void open(int row);

signals:
    void selectedIdChanged();
    void queryChanged();
    void changed();

private:
    const ConversationsState &state() const { return m_conversations->state(); }
    QCoro::Task<void> selectLine(qint64 id);
    void followCallerLine();
    void rebuild();

    std::shared_ptr<ConversationsNotifier> m_conversations;
    std::shared_ptr<SelectedCallerIdNotifier> m_callerId;
    QVariant m_selectedId;
    QString m_query;
    QList<Conversation> m_rows;
};

} // namespace olvex
