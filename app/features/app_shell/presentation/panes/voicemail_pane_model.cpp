#include "voicemail_pane_model.h"

#include "pane_navigation.h"

namespace olvex {

VoicemailPaneModel::VoicemailPaneModel(QObject *parent)
    : PaneRowsModel(parent)
    , m_voicemails(ProviderContainer::current().readShared(voicemailsProvider))
{
    connect(m_voicemails.get(), &VoicemailsNotifier::stateChanged, this,
        [this] { setRows(m_voicemails->state().voicemails); });
    setRows(m_voicemails->state().voicemails);
}

void VoicemailPaneModel::start()
{
    const VoicemailsState &s = m_voicemails->state();
    if (s.voicemails.isEmpty() && !s.isLoading && s.hasMore && !s.error)
        m_voicemails->load();
}

QString VoicemailPaneModel::view() const
{
    const VoicemailsState &s = m_voicemails->state();
    return s.error && s.voicemails.isEmpty() ? QStringLiteral("error") : QStringLiteral("list");
}

void VoicemailPaneModel::openRow(const Voicemail &voicemail)
{
    panes::go(QStringLiteral("/voicemail/") + QString::number(voicemail.id));
}

QVariant VoicemailPaneModel::rowData(const Voicemail &v, int role) const
{
    switch (role) {
    case VoicemailIdRole:
        return v.id;
    case NameRole:
        return v.displayName();
    case TimeAgoRole:
        return v.timeAgo();
    case IsReadRole:
        return v.isRead;
    default:
        return {};
    }
}

QHash<int, QByteArray> VoicemailPaneModel::rowRoleNames() const
{
    return { { VoicemailIdRole, "voicemailId" }, { NameRole, "name" }, { TimeAgoRole, "timeAgo" },
        { IsReadRole, "isRead" } };
}

VoicemailCardModel::VoicemailCardModel(QObject *parent)
    : QObject(parent)
    , m_voicemails(ProviderContainer::current().readShared(voicemailsProvider))
{
    connect(m_voicemails.get(), &VoicemailsNotifier::stateChanged, this, &VoicemailCardModel::update);
}

void VoicemailCardModel::setVoicemailId(qint64 id)
{
    m_id = id;
    update();
}

void VoicemailCardModel::update()
{
    std::optional<Voicemail> found;
    for (const Voicemail &v : m_voicemails->state().voicemails)
        if (v.id == m_id) {
            found = v;
            break;
        }
    // The player is bound to this; a change of the read flag alone must not restart it.
    if (found != m_voicemail) {
        m_voicemail = std::move(found);
        emit changed();
    }
}

} // namespace olvex
