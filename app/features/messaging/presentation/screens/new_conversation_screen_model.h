#pragma once

#include "features/messaging/domain/entities/sms_contact.h"

#include "core/routing/router.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace olvex {

class ConversationsNotifier;

// The contacts offered for a new conversation.
class SmsContactListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by NewConversationScreenModel")
public:
    // Roles: name, initials, subtitle (the contact's number), isFavorite, avatarUrl.
    enum Role { NameRole = Qt::UserRole + 1, InitialsRole, SubtitleRole, IsFavoriteRole, AvatarUrlRole };
    using QAbstractListModel::QAbstractListModel;

    void setContacts(QList<SmsContactDto> contacts);
    const QList<SmsContactDto> &contacts() const { return m_contacts; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<SmsContactDto> m_contacts;
};

// The new-conversation page: the contact search (300 ms after the last keystroke), the
// favourites filter, "Start" and the creation that replaces the page by the timeline.
class NewConversationScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 phoneNumberId MEMBER m_phoneNumberId NOTIFY changed)
    Q_PROPERTY(QString phoneText MEMBER m_phoneText NOTIFY changed)
    Q_PROPERTY(bool favoritesOnly READ favoritesOnly NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(olvex::SmsContactListModel *contacts READ contacts CONSTANT)

public:
    enum class Body { Loading, Error, Empty, List };
    Q_ENUM(Body)

    static constexpr int searchDelayMs = 300;

    explicit NewConversationScreenModel(QObject *parent = nullptr);

    bool favoritesOnly() const { return m_favoritesOnly; }
    bool isLoading() const { return m_isLoading; }
    bool isCreating() const { return m_isCreating; }
    // A number to send to and a line to send from, and no creation under way.
    bool canStart() const
    {
        return !m_isCreating && !m_phoneText.trimmed().isEmpty() && m_phoneNumberId != 0;
    }
    Body body() const;
    QString errorText() const { return m_error; }
    SmsContactListModel *contacts() { return &m_contacts; }

    Q_INVOKABLE void searchChanged(const QString &text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void setFavoritesOnly(bool on, const QString &searchText);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void start(olvex::Router *router);
    Q_INVOKABLE void startWithContact(int row, olvex::Router *router);

signals:
    void changed();
    // A creation failed; the page shows why.
    void failed(const QString &text);

private:
    QCoro::Task<void> load(QString search);
    QCoro::Task<void> create(QString number, QPointer<Router> router);

    QPointer<ConversationsNotifier> m_conversations;
    SmsContactListModel m_contacts;
    QTimer m_searchTimer;
    QString m_pendingSearch;
    qint64 m_phoneNumberId = 0;
    QString m_phoneText;
    bool m_favoritesOnly = false;
    bool m_isLoading = false;
    quint64 m_lastRequest = 0;
    bool m_isCreating = false;
    QString m_error;
};

} // namespace olvex
