#pragma once

#include "contacts_providers.h"
#include "query_watch.h"

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The colleagues of the "Extensions" tab: the signed-in user left out, online first, each
// group by name (character codes), with the "n of m online" header.
class TeamListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY statusChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY statusChanged)

public:
    // Roles: memberId, name, initials, extension and hasExtension, email, statusLabel, statusColor and
    // statusIcon (the member's presence).
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        InitialsRole,
        ExtensionRole,
        HasExtensionRole,
        EmailRole,
        StatusLabelRole,
        StatusColorRole,
        StatusIconRole
    };

    explicit TeamListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void classBegin() override { }
    void componentComplete() override;

    bool loading() const;
    QString errorText() const { return m_error; }
    bool isEmpty() const { return !loading() && m_error.isEmpty() && m_rows.isEmpty(); }
    QString headerText() const;

    // One colleague's row values by role name, for the colleague sheet.
    Q_INVOKABLE QVariantMap memberAt(int row) const;
    Q_INVOKABLE void refresh();

    // The members shown: without `ownId`, online first, then by name.
    static QList<TeamMember> shown(QList<TeamMember> members, std::optional<qint64> ownId);

signals:
    void statusChanged();

private:
    void update();

    QueryWatch<TeamPresenceResponse> m_team;
    QList<TeamMember> m_rows;
    bool m_loading = true;
    QString m_error;
};

} // namespace olvex
