#pragma once

#include "features/messaging/domain/entities/phone_number.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvex {

class ConversationsNotifier;
class SelectedCallerIdNotifier;

// The user's lines for a line dropdown and which one it shows. As a send-from selector a
// choice sets the caller line only; as the inbox selector it sets the caller line, then the
// listed inbox unless that already followed.
class PhoneLineSelectorModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool inbox MEMBER m_inbox NOTIFY currentIndexChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY linesChanged)
public:
    // Roles: lineId, label (the formatted number).
    enum Role { IdRole = Qt::UserRole + 1, LabelRole };

    explicit PhoneLineSelectorModel(QObject *parent = nullptr);

    int currentIndex() const;
    bool empty() const { return m_lines.isEmpty(); }
    Q_INVOKABLE void choose(int index);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void currentIndexChanged();
    void linesChanged();

private:
    void follow();
    int indexOf(std::optional<qint64> id) const;
    QCoro::Task<void> chooseInbox(qint64 id);

    QPointer<ConversationsNotifier> m_conversations;
    QPointer<SelectedCallerIdNotifier> m_caller;
    QList<PhoneNumber> m_lines;
    bool m_inbox = false;
};

} // namespace olvex
