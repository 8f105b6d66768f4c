#include "add_to_contacts_model.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/contacts/presentation/providers/contact_form_notifier.h"

#include <QPointer>

namespace olvex {

void AddToContactsModel::start(const QString &firstName, const QString &phone)
{
    m_firstName = firstName;
    m_lastName.clear();
    m_phone = phone;
    m_shared = false;
    m_firstNameError.clear();
    m_phoneError.clear();
    emit textsChanged();
    emit checked();
}

QCoro::Task<bool> AddToContactsModel::submit()
{
    const QString required = QStringLiteral("Required");
    m_firstNameError = m_firstName.isEmpty() ? required : QString();
    m_phoneError = m_phone.isEmpty() ? required : QString();
    emit checked();
    if (!m_firstNameError.isEmpty() || !m_phoneError.isEmpty())
        co_return false;
    CreateContactInput input;
    input.type = m_shared ? ContactType::shared : ContactType::personal;
    input.firstName = m_firstName;
    input.lastName = m_lastName.isEmpty() ? std::nullopt : std::optional(m_lastName);
    input.phoneNumber = m_phone;
    ProviderContainer &container = ProviderContainer::current();
    QPointer<AddToContactsModel> self(this);
    const bool ok = co_await container.read(contactFormProvider).createContact(input);
    // A sheet closed meanwhile says nothing; the contact exists all the same.
    if (ok && self) {
        emit self->saved();
        container.read(recentCallsProvider).startRefresh();
    }
    co_return ok;
}

} // namespace olvex
