#include "sessions_page_model.h"

#include "session_texts.h"

#include "core/state/provider_container.h"
#include "features/settings/presentation/providers/settings_controller.h"

#include <QPointer>
#include <QTimer>

namespace olvex {

void SessionRowsModel::setSessions(QList<Session> sessions)
{
    beginResetModel();
    m_sessions = std::move(sessions);
    endResetModel();
}

int SessionRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sessions.size());
}

QVariant SessionRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sessions.size())
        return {};
    const Session &s = m_sessions.at(index.row());
    switch (role) {
    case IdRole:
        return s.id;
    case DeviceNameRole:
        return session_texts::parseDeviceName(s.name).deviceName;
    case PlatformRole:
        return session_texts::parseDeviceName(s.name).platform;
    case IconRole:
        return session_texts::parseDeviceName(s.name).icon;
    case ActivityRole: {
        const QDateTime now = QDateTime::currentDateTime();
        if (s.lastUsedAt)
            return QStringLiteral("Last active: ") + session_texts::formatDate(*s.lastUsedAt, now);
        return QStringLiteral("Created: ")
            + (s.createdAt ? session_texts::formatDate(*s.createdAt, now) : QStringLiteral("Unknown"));
    }
    case IsCurrentRole:
        return s.isCurrent;
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionRowsModel::roleNames() const
{
    return { { IdRole, "sessionId" }, { DeviceNameRole, "deviceName" }, { PlatformRole, "platform" },
        { IconRole, "platformIcon" }, { ActivityRole, "activity" }, { IsCurrentRole, "isCurrent" } };
}

SessionsPageModel::SessionsPageModel(QObject *parent)
    : QObject(parent)
    , m_settings(ProviderContainer::current().read(settingsProvider))
{
    connect(&m_settings, &SettingsController::stateChanged, this, &SessionsPageModel::split);
    split();
    QTimer::singleShot(0, this, &SessionsPageModel::reload);
}

bool SessionsPageModel::loading() const
{
    return m_settings.state().isLoadingSessions;
}
bool SessionsPageModel::empty() const
{
    return m_settings.state().sessions.isEmpty();
}

void SessionsPageModel::split()
{
    QList<Session> current, others;
    for (const Session &s : m_settings.state().sessions)
        (s.isCurrent ? current : others).append(s);
    m_current.setSessions(std::move(current));
    m_others.setSessions(std::move(others));
    emit changed();
}

void SessionsPageModel::reload()
{
    m_settings.loadSessions();
}

void SessionsPageModel::revoke(qint64 sessionId)
{
    runRevoke(sessionId);
}

QCoro::Task<void> SessionsPageModel::runRevoke(qint64 sessionId)
{
    QPointer<SessionsPageModel> self(this);
    SettingsController &settings = m_settings;
    const bool ok = co_await settings.revokeSession(sessionId);
    if (!ok)
        co_await settings.loadSessions(); // an already revoked session leaves a stale row otherwise
    if (self)
        emit self->revoked(ok);
}

} // namespace olvex
