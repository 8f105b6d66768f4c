#include "voicemail_pane_model.h"

#include "pane_navigation.h"

namespace olvex {

VoicemailPaneModel::VoicemailPaneModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_voicemails(ProviderContainer::current().readShared(voicemailsProvider))
{
    connect(m_voicemails.get(), &VoicemailsNotifier::stateChanged, this, &VoicemailPaneModel::rebuild);
    rebuild();
}

void VoicemailPaneModel::start()
{
    const VoicemailsState &s = m_voicemails->state();
    if (s.voicemails.isEmpty() && !s.isLoading && s.hasMore && !s.error)
        m_voicemails->load();
}

void VoicemailPaneModel::setSelectedId(const QVariant &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { SelectedRole });
}

void VoicemailPaneModel::rebuild()
{
    if (m_voicemails->state().voicemails != m_rows) {
        beginResetModel();
        m_rows = m_voicemails->state().voicemails;
        endResetModel();
    }
    emit changed();
}

QString VoicemailPaneModel::view() const
{
    const VoicemailsState &s = m_voicemails->state();
    return s.error && s.voicemails.isEmpty() ? QStringLiteral("error") : QStringLiteral("list");
}

void VoicemailPaneModel::open(int row)
{
    if (row >= 0 && row < m_rows.size())
        panes::go(QStringLiteral("/voicemail/") + QString::number(m_rows[row].id));
}

int VoicemailPaneModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant VoicemailPaneModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Voicemail &v = m_rows[index.row()];
    switch (role) {
    case VoicemailIdRole:
        return v.id;
    case NameRole:
        return v.displayName();
    case TimeAgoRole:
        return v.timeAgo();
    case IsReadRole:
        return v.isRead;
    case SelectedRole:
        return m_selectedId.isValid() && m_selectedId.toLongLong() == v.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> VoicemailPaneModel::roleNames() const
{
    return { { VoicemailIdRole, "voicemailId" }, { NameRole, "name" }, { TimeAgoRole, "timeAgo" },
        { IsReadRole, "isRead" }, { SelectedRole, "selected" } };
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
