#pragma once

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

// The rows of a list pane, replaced whole when the model's rule gives other ones.
template<typename Row>
class PaneRowsModel : public PaneListModel {
public:
    using PaneListModel::PaneListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row &row = m_rows[index.row()];
        return role == SelectedRole ? QVariant(isSelected(row.id)) : rowData(row, role);
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = rowRoleNames();
        names.insert(SelectedRole, "selected");
        return names;
    }
    void open(int row) override
    {
        if (row >= 0 && row < m_rows.size())
            openRow(m_rows[row]);
    }

protected:
    virtual QVariant rowData(const Row &row, int role) const = 0;
    virtual QHash<int, QByteArray> rowRoleNames() const = 0;
    virtual void openRow(const Row &row) = 0;

    const QList<Row> &rows() const { return m_rows; }
    // Resets the view only when the rows differ; `changed` is signalled either way.
    void setRows(QList<Row> rows)
    {
        if (rows != m_rows) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
        }
        emit changed();
    }

private:
    QList<Row> m_rows;
};

} // namespace olvex
