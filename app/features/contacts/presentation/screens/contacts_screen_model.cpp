#include "contacts_screen_model.h"

#include "features/contacts/presentation/contact_action_sheet.h"

namespace olvex {

void ContactsScreenModel::setTab(int tab)
{
    if (tab == m_tab || tab < All || tab > Recent)
        return;
    m_tab = tab;
    emit tabChanged();
}

QObject *ContactsScreenModel::open(const char *file, const QVariantMap &properties)
{
    return ContactActionSheet::open(m_screen, file, properties);
}

void ContactsScreenModel::showContact(const QVariant &contact)
{
    if (QObject *sheet = open("ContactDetailSheet", { { QStringLiteral("contact"), contact } }))
        connect(sheet, SIGNAL(editRequested(QVariant)), this, SLOT(showEditForm(QVariant)));
}

void ContactsScreenModel::showColleague(const QVariant &member)
{
    open("ColleagueSheet", { { QStringLiteral("member"), member } });
}

void ContactsScreenModel::showCreateForm()
{
    open("ContactFormSheet", {});
}

void ContactsScreenModel::showEditForm(const QVariant &contact)
{
    open("ContactFormSheet", { { QStringLiteral("contact"), contact } });
}

void ContactsScreenModel::showSearch()
{
    if (QObject *sheet = open("SearchSheet", { { QStringLiteral("initialText"), m_searchQuery } }))
        connect(sheet, SIGNAL(searched(QString)), this, SLOT(search(QString)));
}

void ContactsScreenModel::search(const QString &text)
{
    if (text != m_searchQuery) {
        m_searchQuery = text;
        emit searchChanged();
    }
    setTab(All);
}

} // namespace olvex
