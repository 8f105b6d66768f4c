#pragma once

#include "features/messaging/domain/entities/phone_number.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace olvex {

class ConversationsNotifier;
class SelectedCallerIdNotifier;

// The user's lines for the caller-ID bar and which of them is the selected outbound line;
// picking one makes it the selection everywhere at once.
class CallerIdModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The row of the selected line, -1 when no line matches the selection.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentIndexChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY linesChanged)

public:
    // Roles: lineId, number, formattedNumber, selected (the line calls go out from).
    enum Role { IdRole = Qt::UserRole + 1, NumberRole, FormattedNumberRole, SelectedRole };

    explicit CallerIdModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currentIndex() const;
    QString currentText() const;
    bool hasLines() const { return !m_lines.isEmpty(); }

    Q_INVOKABLE void select(int row);

signals:
    void currentIndexChanged();
    void linesChanged();

private:
    void takeLines();
    void takeSelection();

    // Kept alive while shown, also when sign-out drops them for the next user.
    std::shared_ptr<ConversationsNotifier> m_conversations;
    std::shared_ptr<SelectedCallerIdNotifier> m_selection;
    QList<PhoneNumber> m_lines;
};

} // namespace olvex
