#include "call_history_model.h"

#include "call_filter_setting.h"

#include "core/routing/navigator_key.h"
#include "core/routing/router.h"
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/contacts/presentation/contact_action_sheet.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/sip/presentation/sip_controller.h"
#include "features/sip/presentation/telephony_failure_text.h"

#include <QPointer>

#include <algorithm>

namespace olvex {

const Provider<CallFilterSetting> mobileCallFilterProvider { QStringLiteral("mobileCallFilterProvider"),
    [](ProviderContainer &) { return makeProvided<CallFilterSetting>(); } };
const Provider<CallFilterSetting> callFilterProvider { QStringLiteral("callFilterProvider"),
    [](ProviderContainer &) { return makeProvided<CallFilterSetting>(); } };

namespace {

std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

CallFilterSetting &filterSetting(bool panel)
{
    return ProviderContainer::current().read(panel ? callFilterProvider : mobileCallFilterProvider);
}

} // namespace

void CallHistoryModel::setClock(std::function<QDateTime()> now)
{
    clock() = std::move(now);
}

CallHistoryModel::CallHistoryModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_calls(ProviderContainer::current().readShared(recentCallsProvider))
{
    ProviderContainer &c = ProviderContainer::current();
    connect(m_calls.get(), &RecentCallsNotifier::stateChanged, this, &CallHistoryModel::rebuild);
    connect(&c.read(mobileCallFilterProvider), &CallFilterSetting::changed, this, &CallHistoryModel::rebuild);
    connect(&c.read(callFilterProvider), &CallFilterSetting::changed, this, &CallHistoryModel::rebuild);
    connect(&c.read(selectedCallerIdProvider), &SelectedCallerIdNotifier::stateChanged, this,
        &CallHistoryModel::rebuild);
    // Only the selected line's number counts here, not the inbox that changes with every message.
    connect(&c.read(conversationsProvider), &ConversationsNotifier::stateChanged, this, [this] {
        if (lineNumber() != m_line)
            rebuild();
    });
    rebuild();
}

void CallHistoryModel::setPanel(bool panel)
{
    if (panel == m_panel)
        return;
    m_panel = panel;
    m_filters.setCount(panel ? 2 : 4);
    rebuild();
}

int CallHistoryModel::filter() const
{
    return int(filterSetting(m_panel).value());
}

void CallHistoryModel::setFilter(int filter)
{
    if (filter < 0 || filter >= m_filters.rowCount())
        return;
    filterSetting(m_panel).set(CallKindFilter(filter));
}

QString CallHistoryModel::lineNumber() const
{
    if (m_panel)
        return {};
    ProviderContainer &c = ProviderContainer::current();
    const std::optional<qint64> id = c.read(selectedCallerIdProvider).state();
    if (!id)
        return {};
    for (const PhoneNumber &line : c.read(conversationsProvider).state().phoneNumbers)
        if (line.id == *id)
            return line.number;
    return {};
}

void CallHistoryModel::rebuild()
{
    const CallKindFilter kind = filterSetting(m_panel).value();
    m_filters.setSelected(int(kind));
    const QString line = lineNumber();
    m_line = line;
    // Rows are indices into the notifier's list (shared, not copied): 10 000 calls rebuild in
    // a few milliseconds.
    const QList<CallRecord> source = state().calls;
    QList<qsizetype> next;
    next.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i)
        if (matchesLine(source.at(i), line) && matchesKind(source.at(i), kind))
            next.append(i);

    const bool trailing = !m_panel && state().hasMore && !next.isEmpty();
    const bool appended = !m_rows.isEmpty() && next.size() >= m_rows.size()
        && std::equal(m_rows.cbegin(), m_rows.cend(), next.cbegin())
        && std::all_of(
            m_rows.cbegin(), m_rows.cend(), [&](qsizetype i) { return m_source.at(i) == source.at(i); });
    if (appended) {
        // A page more: only the new rows are built; the trailing row follows the list.
        m_source = source;
        if (m_trailing && !trailing) {
            beginRemoveRows({}, int(m_rows.size()), int(m_rows.size()));
            m_trailing = false;
            endRemoveRows();
        }
        if (next.size() > m_rows.size()) {
            beginInsertRows({}, int(m_rows.size()), int(next.size()) - 1);
            m_rows = std::move(next);
            endInsertRows();
        }
        if (!m_trailing && trailing) {
            beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
            m_trailing = true;
            endInsertRows();
        } else if (m_trailing) {
            const QModelIndex last = index(int(m_rows.size()));
            emit dataChanged(last, last, { TrailingStateRole });
        }
    } else {
        beginResetModel();
        m_source = source;
        m_rows = std::move(next);
        m_trailing = trailing;
        endResetModel();
    }
    emit viewChanged();
}

int CallHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_trailing ? 1 : 0);
}

QVariant CallHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.row() >= m_rows.size()) {
        if (role == IsTrailingRole)
            return true;
        if (role == TrailingStateRole)
            return state().error ? QStringLiteral("retry") : QStringLiteral("progress");
        return {};
    }
    const CallRecord &call = rowCall(index.row());
    const bool hasContact = call.contact && !call.contact->value(QStringLiteral("id")).isNull()
        && !call.contact->value(QStringLiteral("id")).isUndefined();
    switch (role) {
    case CallIdRole:
        return call.id;
    case DisplayNameRole: {
        const QJsonValue name = hasContact ? call.contact->value(QStringLiteral("name")) : QJsonValue();
        return m_panel && name.isString() ? name.toString() : call.displayName();
    }
    case SubtitleRole: {
        const QString duration = call.formattedDuration();
        const QString direction = m_panel
            ? QString()
            : (call.isInbound() ? QStringLiteral("Incoming") : QStringLiteral("Outgoing"));
        QString time = m_panel
            ? (call.relativeTime ? *call.relativeTime : callTimeText(callTime(call), clock()()))
            : QString();
        QString head = m_panel ? time : direction;
        return duration.isEmpty() ? head : head + QStringLiteral(" · ") + duration;
    }
    case TimeTextRole:
        return callTimeText(callTime(call), clock()());
    case KindRole:
        return callKind(call);
    case KindIconRole:
        return callKindLook(callKind(call), CallKindView::row).icon;
    case KindColorRole:
        return callKindLook(callKind(call), CallKindView::row).color;
    case NumberRole:
        return call.effectivePhoneNumber();
    case HasContactRole:
        return hasContact;
    case InitialRole:
        return initialOf(data(index, DisplayNameRole).toString());
    case IsTrailingRole:
        return false;
    default:
        return {};
    }
}

QHash<int, QByteArray> CallHistoryModel::roleNames() const
{
    return {
        { CallIdRole, "callId" },
        { DisplayNameRole, "displayName" },
        { SubtitleRole, "subtitle" },
        { TimeTextRole, "timeText" },
        { KindRole, "kind" },
        { KindIconRole, "kindIcon" },
        { KindColorRole, "kindColor" },
        { NumberRole, "number" },
        { HasContactRole, "hasContact" },
        { InitialRole, "initial" },
        { IsTrailingRole, "isTrailing" },
        { TrailingStateRole, "trailingState" },
    };
}

QString CallHistoryModel::view() const
{
    if (state().calls.isEmpty() && state().isLoading)
        return QStringLiteral("loading");
    if (state().calls.isEmpty() && state().error)
        return QStringLiteral("error");
    return m_rows.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString CallHistoryModel::emptyIcon() const
{
    return emptyHistoryIcon(filterSetting(m_panel).value());
}

QString CallHistoryModel::emptyTitle() const
{
    switch (filterSetting(m_panel).value()) {
    case CallKindFilter::Missed:
        return QStringLiteral("No missed calls");
    case CallKindFilter::Incoming:
        return QStringLiteral("No incoming calls");
    case CallKindFilter::Outgoing:
        return QStringLiteral("No outgoing calls");
    case CallKindFilter::All:
        break;
    }
    return m_panel ? QStringLiteral("No calls yet") : QStringLiteral("No recent calls");
}

QString CallHistoryModel::emptyText() const
{
    if (m_panel)
        return {};
    switch (filterSetting(m_panel).value()) {
    case CallKindFilter::Missed:
        return QStringLiteral("Missed calls will appear here");
    case CallKindFilter::Incoming:
        return QStringLiteral("Incoming calls will appear here");
    case CallKindFilter::Outgoing:
        return QStringLiteral("Outgoing calls will appear here");
    case CallKindFilter::All:
        break;
    }
    return QStringLiteral("Your call history will appear here");
}

void CallHistoryModel::trailingShown()
{
    // After a failed page the row offers "Retry" instead of asking again on every rebuild.
    if (!state().error)
        m_calls->loadMore();
}

QVariantMap CallHistoryModel::detail(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const CallRecord &call = rowCall(row);
    const QModelIndex i = index(row);
    const QString duration = call.formattedDuration();
    const std::optional<qint64> contactId = knownContactId(call);
    return {
        { "displayName", call.displayName() },
        { "rowName", data(i, DisplayNameRole) },
        { "initial", initialOf(call.displayName()) },
        { "number", call.formattedNumber.value_or(call.effectivePhoneNumber()) },
        { "effectiveNumber", call.effectivePhoneNumber() },
        { "kind", callKind(call) },
        { "kindIcon", callKindLook(callKind(call), CallKindView::detail).icon },
        { "kindColor", callKindLook(callKind(call), CallKindView::detail).color },
        { "directionText",
            call.isMissed()
                ? QStringLiteral("Missed Call")
                : (call.isInbound() ? QStringLiteral("Incoming Call") : QStringLiteral("Outgoing Call")) },
        { "timeText", callDetailTimeText(callTime(call)) },
        { "durationText", duration.isEmpty() ? QString() : QStringLiteral("Duration: ") + duration },
        { "contactId", contactId ? QVariant(*contactId) : QVariant() },
        { "contactAction", contactId ? QStringLiteral("View Contact") : QStringLiteral("Create Contact") },
        { "hasContact", data(i, HasContactRole) },
        { "contactName", call.contactName.value_or(QString()) },
    };
}

void CallHistoryModel::openContact(const QVariantMap &detail, QQuickItem *context)
{
    const QVariant id = detail.value(QStringLiteral("contactId"));
    if (id.isValid() && !id.isNull()) {
        ContactActionSheet::contactDetail(context, id.toLongLong());
        return;
    }
    const QString name = detail.value(QStringLiteral("contactName")).toString();
    ContactActionSheet::createForm(
        context, name.isEmpty() ? std::nullopt : std::optional(name),
        [] { ProviderContainer::current().read(recentCallsProvider).startRefresh(); },
        detail.value(QStringLiteral("effectiveNumber")).toString());
}

void CallHistoryModel::call(const QString &number)
{
    placeCall(number);
}

QCoro::Task<void> CallHistoryModel::placeCall(QString number)
{
    ProviderContainer &c = ProviderContainer::current();
    const std::shared_ptr<SipController> sip = c.readShared(sipControllerProvider);
    if (sip->state().status != SipConnectionStatus::Registered) {
        emit message(QStringLiteral("SIP not connected"));
        co_return;
    }
    const QPointer<CallHistoryModel> alive(this);
    QString failure;
    try {
        const std::optional<QString> callerNumber = resolveSelectedOutboundCallerNumber(c);
        co_await sip->makeCall(number, callerNumber);
        if (alive)
            if (Router *router = rootNavigatorKey().currentRouter())
                router->push(QStringLiteral("/call"));
    } catch (...) {
        failure = telephonyFailureText(std::current_exception());
    }
    if (alive && !failure.isEmpty())
        emit message(QStringLiteral("Call failed: ") + failure);
}

} // namespace olvex
