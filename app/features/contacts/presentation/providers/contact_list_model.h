#pragma once

#include "contacts_providers.h"
#include "query_watch.h"

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// One tab's contacts (all, favourites or recent) with its loading, error and empty states.
// The list of "All" is the first page of the search the screen holds.
class ContactListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Source source MEMBER m_source NOTIFY sourceChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY statusChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY statusChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY statusChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY statusChanged)

public:
    enum class Source { All, Favorites, Recent };
    Q_ENUM(Source)
    // Roles: contactId, displayName, initials, subtitle (the company, else the number), isFavorite,
    // phoneNumber, photoUrl (empty without a photo).
    enum Role {
        IdRole = Qt::UserRole + 1,
        DisplayNameRole,
        InitialsRole,
        SubtitleRole,
        FavoriteRole,
        PhoneRole,
        PhotoRole
    };

    static constexpr int perPage = 50;

    explicit ContactListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void classBegin() override { }
    void componentComplete() override;

    QString search() const { return m_search; }
    void setSearch(const QString &search);
    bool loading() const;
    QString errorText() const;
    bool isEmpty() const;
    QString emptyIcon() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;

    // The contact of a row, for its sheets.
    Q_INVOKABLE QVariant contactAt(int row) const;
    // Pull-down and "Retry": fetch again, keeping what is shown until the answer.
    Q_INVOKABLE void refresh();

    // The row's second line: the company when there is one (even empty), else the number.
    static QString subtitleOf(const Contact &contact);

signals:
    void sourceChanged();
    void searchChanged();
    void statusChanged();

private:
    void rewatch();
    void update();

    Source m_source = Source::All;
    QString m_search;
    bool m_complete = false;
    QueryWatch<PaginatedContacts> m_page;
    QueryWatch<QuickAccessContacts> m_quick;
    QList<Contact> m_rows;
    bool m_loading = true;
    QString m_error;
};

} // namespace olvex
