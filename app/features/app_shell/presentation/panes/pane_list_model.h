#pragma once

#include "core/utils/keyed_rows_model.h"

#include <QAbstractListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// What every list pane's model offers its view: the selected row, the search text and what
// the pane shows ("loading", "error", "empty" or "list"). A model adds only its own rule.
class PaneListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // A model's own roles start above it.
    // `selected`: the row's id is selectedId.
    enum { SelectedRole = Qt::UserRole };

    using QAbstractListModel::QAbstractListModel;

    QVariant selectedId() const { return m_selectedId; }
    void setSelectedId(const QVariant &id);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    virtual QString view() const = 0;
    virtual QString errorText() const = 0;

    Q_INVOKABLE virtual void retry() = 0;
    Q_INVOKABLE virtual void open(int row) = 0;

signals:
    void selectedIdChanged();
    void queryChanged();
    void changed();

protected:
    bool isSelected(qint64 id) const { return m_selectedId.isValid() && m_selectedId.toLongLong() == id; }
    // The search text changed from `previous`; a pane without a search keeps the default.
    virtual void search(const QString &previous) { Q_UNUSED(previous) }

private:
    QVariant m_selectedId;
    QString m_query;
};

// The rows of a list pane, brought to what the model's rule gives row by row.
template <typename Row> class PaneRowsModel : public KeyedRowsModel<Row, PaneListModel> {
public:
    using KeyedRowsModel<Row, PaneListModel>::KeyedRowsModel;
    using KeyedRowsModel<Row, PaneListModel>::rows;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows().size())
            return {};
        const Row &row = rows()[index.row()];
        return role == PaneListModel::SelectedRole ? QVariant(this->isSelected(rowId(row)))
                                                   : rowData(row, role);
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = rowRoleNames();
        names.insert(PaneListModel::SelectedRole, "selected");
        return names;
    }
    void open(int row) override
    {
        if (row >= 0 && row < rows().size())
            openRow(rows()[row]);
    }

protected:
    virtual QVariant rowData(const Row &row, int role) const = 0;
    virtual QHash<int, QByteArray> rowRoleNames() const = 0;
    virtual void openRow(const Row &row) = 0;

    using KeyedRowsModel<Row, PaneListModel>::followRow;

    // Rows of another search are a new list, shown from its top; the same search's keep the
    // reader's place. `changed` is signalled whether the rows changed or not.
    void setRows(const QList<Row> &next)
    {
        if (this->query() != m_rowsQuery) {
            m_rowsQuery = this->query();
            this->resetRows(next);
        } else {
            KeyedRowsModel<Row, PaneListModel>::setRows(next);
        }
        emit this->changed();
    }

private:
    QString m_rowsQuery;
};

} // namespace olvex
