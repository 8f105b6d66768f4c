#pragma once

#include <olvex/platform/services.h>

namespace olvex::plugins {

// SQLite through QtSql's QSQLITE driver; databases are opened by name with QSqlDatabase.
class QtSqlite : public platform::Sqlite {
public:
    bool isAvailable() const override;
};

} // namespace olvex::plugins
