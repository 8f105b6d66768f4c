#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The contacts screen's own state and its sheets: the search of the All tab, the tab shown,
// and which sheet a row, a button or another sheet leads to. `screen` is the page the sheets
// open over and whose message bar they use.
class ContactsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *screen MEMBER m_screen NOTIFY screenChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)

public:
    enum Tab { All, Extensions, Favorites, Recent };
    Q_ENUM(Tab)

    using QObject::QObject;

    QString searchQuery() const { return m_searchQuery; }
    int tab() const { return m_tab; }
    void setTab(int tab);

    // A contact's detail; its "Edit" leads on to the edit form.
    Q_INVOKABLE void showContact(const QVariant &contact);
    Q_INVOKABLE void showColleague(const QVariant &member);
    Q_INVOKABLE void showCreateForm();
    // The search sheet, holding the current search; a search made there is shown on All.
    Q_INVOKABLE void showSearch();

public slots:
    void search(const QString &text);
    void showEditForm(const QVariant &contact);

signals:
    void screenChanged();
    void searchChanged();
    void tabChanged();

private:
    QObject *open(const char *file, const QVariantMap &properties);

    QPointer<QQuickItem> m_screen;
    QString m_searchQuery;
    int m_tab = All;
};

} // namespace olvex
