/*
 * Reports whether QtSql has its SQLite driver, without opening a database.
 */
#include "qt_sqlite.h"

#include <QSqlDatabase>

namespace olvex::plugins {

bool QtSqlite::isAvailable() const
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

} // namespace olvex::plugins
