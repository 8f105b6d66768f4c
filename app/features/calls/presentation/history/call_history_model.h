#pragma once

#include "call_filter_list_model.h"
#include "history_rules.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace olvex {

// The recent calls as a history list shows them: the screen (four kinds, the selected line,
// a trailing row that pages on) or the desktop panel (all or missed, no paging). Also the
// call action of both and the texts of a call's detail.
class CallHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool panel READ panel WRITE setPanel NOTIFY viewChanged)
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY viewChanged)
    Q_PROPERTY(QAbstractListModel *filters READ filters CONSTANT)
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY viewChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY viewChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY viewChanged)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY viewChanged)

public:
    // Roles: callId, displayName (the contact's name on the panel), subtitle (direction or time, and
    // duration), timeText, kind ("missed", "inbound", "outbound") with kindIcon and kindColor, number,
    // hasContact, initial, isTrailing and trailingState ("progress" or "retry"): the paging row after
    // the last call, which has no other role.
    enum Role {
        CallIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        SubtitleRole,
        TimeTextRole,
        KindRole,
        KindIconRole,
        KindColorRole,
        NumberRole,
        HasContactRole,
        InitialRole,
        IsTrailingRole,
        TrailingStateRole,
    };

    explicit CallHistoryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool panel() const { return m_panel; }
    void setPanel(bool panel);
    int filter() const;
    void setFilter(int filter);
    // The filter chips, the selected one following `filter`.
    QAbstractListModel *filters() { return &m_filters; }
    // "loading", "error", "empty" or "list".
    QString view() const;
    QString emptyIcon() const;
    QString emptyTitle() const;
    QString emptyText() const;
    QString errorText() const { return state().errorText(); }
    bool canEdit() const { return !state().calls.isEmpty(); }
    // The filters left no row, but the server has more pages.
    bool canLoadMore() const
    {
        return !m_panel && state().hasMore && !state().calls.isEmpty() && m_rows.isEmpty();
    }

    Q_INVOKABLE void load() { m_calls->load(); }
    Q_INVOKABLE void refresh() { m_calls->refresh(); }
    // The trailing row came into view: the next page, unless the last one failed.
    Q_INVOKABLE void trailingShown();
    Q_INVOKABLE void loadMore() { m_calls->loadMore(); }
    // The texts of the call detail sheet and the options sheet.
    Q_INVOKABLE QVariantMap detail(int row) const;
    // The detail's contact button: the contact's card when the call names one, otherwise the
    // create form prefilled with the caller; a created contact reloads the history.
    Q_INVOKABLE void openContact(const QVariantMap &detail, QQuickItem *context);
    // Places a call to `number` from the selected line; reports through `message`.
    Q_INVOKABLE void call(const QString &number);

    // The clock of the time texts (tests set it).
    static void setClock(std::function<QDateTime()> now);

signals:
    void viewChanged();
    void message(const QString &text);

private:
    const RecentCallsState &state() const { return m_calls->state(); }
    QString lineNumber() const;
    void rebuild();
    QCoro::Task<void> placeCall(QString number);

    std::shared_ptr<RecentCallsNotifier> m_calls;
    bool m_panel = false;
    CallFilterListModel m_filters;
    const CallRecord &rowCall(int row) const { return m_source.at(m_rows.at(row)); }
    QList<CallRecord> m_source;
    QList<qsizetype> m_rows;
    bool m_trailing = false;
    // The line number the rows were filtered by.
    QString m_line;
};

} // namespace olvex
