#include "add_to_contacts_model.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/contacts/presentation/providers/contact_form_notifier.h"

#include <QPointer>

namespace olvex {

void AddToContactsModel::start(const QString &firstName, const QString &phone)
{
    stop();
    m_firstName = firstName;
    m_lastName.clear();
    m_phone = phone;
    m_shared = false;
    m_firstNameError.clear();
    m_phoneError.clear();
    emit textsChanged();
    emit checked();
}

void AddToContactsModel::stop()
{
    ++m_opening;
    m_saving = false;
}

void AddToContactsModel::save()
{
    if (!m_saving)
        submit();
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
    const quint64 opening = m_opening;
    m_saving = true;
    const bool ok = co_await container.read(contactFormProvider).createContact(input);
    // A sheet closed (or opened again) meanwhile says nothing; the contact exists all the same.
    if (!self || self->m_opening != opening)
        co_return ok;
    self->m_saving = false;
    if (ok) {
        emit self->saved();
        container.read(recentCallsProvider).startRefresh();
    }
    co_return ok;
}

} // namespace olvex
