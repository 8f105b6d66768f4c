/*
 * Turns the texts of a contact form into a create or update request and follows it to its end.
 * edit() or prefill() loads the texts, save() starts submit(), and submit() checks the required
 * fields, sends what fields() builds and reports the outcome by signals. A stored contact id is
 * what separates editing from creating. The busy flag set by submit() is what makes save() ignore
 * further clicks.
 */
#include "contact_form_model.h"

#include "contact_actions.h"
#include "contact_form_notifier.h"

#include <algorithm>

namespace olvex {

namespace {

// The reverse of the value_or(QString()) calls in edit(): an optional field left blank is sent as
// absent, not as an empty string. " Acme " gives "Acme", "   " gives nothing.
std::optional<QString> trimmedOrAbsent(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

// Returns the error text, or an empty string when the field passes; blanks alone do not pass.
QString required(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Required") : QString();
}

} // namespace

ContactFormModel::ContactFormModel(QObject *parent)
    : QObject(parent)
{
}

void ContactFormModel::setContext(QObject *context)
{
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
}

QString ContactFormModel::title() const
{
    return isEditing() ? QStringLiteral("Edit Contact") : QStringLiteral("New Contact");
}

QString ContactFormModel::submitText() const
{
    // The quick form has its own label, whatever isEditing() says.
    if (m_quick)
        return QStringLiteral("Save Contact");
    return isEditing() ? QStringLiteral("Save Changes") : QStringLiteral("Create Contact");
}

void ContactFormModel::edit(const QVariant &value)
{
    // A value that holds no contact leaves the form, and its mode, untouched.
    if (!value.canConvert<Contact>())
        return;
    const Contact c = value.value<Contact>();
    m_contactId = c.id;
    m_firstName = c.firstName;
    m_lastName = c.lastName.value_or(QString());
    m_phone = c.phoneNumber;
    m_mobile = c.mobileNumber.value_or(QString());
    m_email = c.email.value_or(QString());
    m_company = c.company.value_or(QString());
    m_jobTitle = c.title.value_or(QString());
    m_address = c.address.value_or(QString());
    m_notes = c.notes.value_or(QString());
    m_shared = c.type == ContactType::shared;
    m_favorite = c.isFavorite;
    emit modeChanged();
    emit textsChanged();
}

void ContactFormModel::prefill(const QString &name, const QString &phone)
{
    // A conversation with an unknown number is named by the number: that is no first name.
    const bool named = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetter(); });
    const QString trimmed = named ? name.trimmed() : QString();
    // Only the first blank splits: "Ann Marie Lee" gives "Ann" and "Marie Lee", while "Ann" alone
    // leaves the last name empty.
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    m_firstName = blank < 0 ? trimmed : trimmed.left(blank);
    m_lastName = blank < 0 ? QString() : trimmed.mid(blank + 1);
    m_phone = phone;
    emit textsChanged();
}

ContactFields ContactFormModel::fields() const
{
    ContactFields f;
    f.type = m_shared ? ContactType::shared : ContactType::personal;
    f.firstName = m_firstName.trimmed();
    f.lastName = trimmedOrAbsent(m_lastName);
    f.phoneNumber = m_phone.trimmed();
    f.mobileNumber = trimmedOrAbsent(m_mobile);
    f.email = trimmedOrAbsent(m_email);
    f.company = trimmedOrAbsent(m_company);
    // The short form has no such fields.
    if (!m_quick) {
        f.title = trimmedOrAbsent(m_jobTitle);
        f.address = trimmedOrAbsent(m_address);
        f.notes = trimmedOrAbsent(m_notes);
    }
    f.isFavorite = m_favorite;
    return f;
}

QCoro::Task<bool> ContactFormModel::submit()
{
    m_firstNameError = required(m_firstName);
    m_phoneError = required(m_phone);
    // Emitted on success as well, so messages of an earlier attempt disappear.
    emit checked();
    if (!m_firstNameError.isEmpty() || !m_phoneError.isEmpty())
        co_return false;
    setBusy(true);
    auto &notifier = ProviderContainer::current().read(contactFormProvider);
    // The form can be destroyed while the request runs. After the await, only locals may be used
    // until this pointer has been tested, which is why the mode is copied too.
    QPointer<ContactFormModel> self(this);
    const bool editing = isEditing();
    bool ok = false;
    if (editing) {
        UpdateContactInput input;
        // Assigns just the base part that both input types share.
        static_cast<ContactFields &>(input) = fields();
        ok = co_await ContactActions::reportFailure(
            &notifier, notifier.updateContact(*m_contactId, input), m_context);
    } else {
        CreateContactInput input;
        static_cast<ContactFields &>(input) = fields();
        ok = co_await notifier.createContact(input);
    }
    if (!self)
        co_return ok; // a form closed meanwhile shows nothing; the change itself has happened
    // A saved form stays busy: a click that comes while it closes saves nothing twice.
    if (ok)
        emit saved(editing ? QStringLiteral("Contact updated") : QStringLiteral("Contact created"));
    else
        setBusy(false);
    co_return ok;
}

void ContactFormModel::save()
{
    // The guard sits here, not in submit(), so a direct caller of submit() has to check busy
    // itself. The returned task can be dropped, since a QCoro task starts at once and runs on
    // without its handle.
    if (!m_busy)
        submit();
}

void ContactFormModel::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged();
}

} // namespace olvex
