#include "workspace_host_model.h"

namespace olvex {

namespace {

struct EmptyDetail {
    const char *icon;
    const char *title;
    const char *message;
};

EmptyDetail emptyDetailOf(DesktopSection section, bool malformedId)
{
    if (malformedId)
        return { "error_outline", "Not found", "" };
    switch (section) {
    case DesktopSection::Messages:
        return { "chat_bubble_outline", "Select a conversation",
            "Pick a thread from the list to view your messages." };
    case DesktopSection::Contacts:
        return { "contacts", "Select a contact", "Contact details and recent activity will appear here." };
    case DesktopSection::Recents:
        return { "history", "Select a call", "Call details and recording transcript will appear here." };
    case DesktopSection::Voicemail:
        return { "voicemail", "Select a voicemail",
            "Voicemail playback and automatic transcript appear here." };
    case DesktopSection::Phone:
    case DesktopSection::Settings:
        break;
    }
    return { "", "", "" };
}

} // namespace

template <typename Change> void WorkspaceHostModel::withSizeSignals(Change change)
{
    const int width = listWidth();
    const WorkspacePanes before = panes();
    change();
    if (listWidth() != width)
        emit listWidthChanged();
    if (panes() != before)
        emit panesChanged();
}

void WorkspaceHostModel::setPath(const QString &path)
{
    if (path == m_path)
        return;
    withSizeSignals([&] {
        m_path = path;
        update();
    });
}

void WorkspaceHostModel::setPathParameters(const QVariantMap &parameters)
{
    if (parameters == m_pathParameters)
        return;
    withSizeSignals([&] {
        m_pathParameters = parameters;
        update();
    });
}

void WorkspaceHostModel::setAvailableWidth(double width)
{
    if (width == m_availableWidth)
        return;
    withSizeSignals([&] {
        m_availableWidth = width;
        emit availableWidthChanged();
    });
}

void WorkspaceHostModel::update()
{
    m_section = resolveSection(m_path);
    m_ids = workspaceIds(m_path, m_pathParameters);
    m_malformedId = hasMalformedId(m_section, m_path);
    emit routeChanged();
}

QVariant WorkspaceHostModel::selectedId() const
{
    const std::optional<qint64> id = olvex::selectedId(m_section, m_ids);
    return id ? QVariant(*id) : QVariant();
}

QString WorkspaceHostModel::emptyIcon() const
{
    return QString::fromLatin1(emptyDetailOf(m_section, m_malformedId).icon);
}
QString WorkspaceHostModel::emptyTitle() const
{
    return QString::fromLatin1(emptyDetailOf(m_section, m_malformedId).title);
}
QString WorkspaceHostModel::emptyMessage() const
{
    return QString::fromLatin1(emptyDetailOf(m_section, m_malformedId).message);
}

void WorkspaceHostModel::seedPhoneDialer(const QString &number)
{
    m_phoneSeed = number;
    ++m_phoneSeedSequence;
    emit phoneSeedChanged();
}

} // namespace olvex
