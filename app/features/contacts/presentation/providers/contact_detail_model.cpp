/*
 * Feeds a contact detail sheet from one of two sources: a contact handed over whole, or an id
 * whose query is watched. Query answers pass through update(), which keeps either the contact or
 * the error text. Both setContact() and update() end in changed(), on which QML reads the
 * properties again.
 */
#include "contact_detail_model.h"

#include "contact_form_notifier.h"

namespace olvex {

ContactDetailModel::ContactDetailModel(QObject *parent)
    : QObject(parent)
{
    // The star shows the flag the server reports after a toggle.
    connect(&ProviderContainer::current().read(contactFormProvider), &ContactFormNotifier::favoriteToggled,
        this, [this](qint64 id, bool isFavorite) {
            // The notifier serves all forms and sheets, so toggles of other contacts arrive here
            // too and the id check drops them.
            if (m_contact && m_contact->id == id && m_contact->isFavorite != isFavorite) {
                m_contact->isFavorite = isFavorite;
                emit changed();
            }
        });
}

void ContactDetailModel::setContact(const QVariant &contact)
{
    // Ends the watch of an earlier id first, so its answer cannot replace the contact given here.
    m_query.release();
    m_contact = contact.canConvert<Contact>() ? std::optional(contact.value<Contact>()) : std::nullopt;
    emit changed();
}

void ContactDetailModel::setContactId(qint64 id)
{
    m_id = id;
    m_contact.reset();
    m_error.clear();
    m_query.watch(
        this, contactByIdProvider.name(),
        [id](ProviderContainer &c) { return c.read(contactByIdProvider).watch(id); }, [this] { update(); });
}

void ContactDetailModel::update()
{
    const auto &value = m_query.query()->value();
    // With neither an error nor a value, as in a first fetch, both fields stay as they are.
    if (value.hasError()) {
        m_contact.reset();
        m_error = value.error;
    } else if (value.value) {
        m_contact = *value.value;
        m_error.clear();
    }
    emit changed();
}

QString ContactDetailModel::subtitle() const
{
    if (!m_contact)
        return {};
    QStringList parts;
    for (const auto &part : { m_contact->title, m_contact->company })
        if (part && !part->isEmpty())
            parts.append(*part);
    return parts.join(QStringLiteral(" at "));
}

} // namespace olvex
