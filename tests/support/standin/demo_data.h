#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace olvex::standin {

// A signed-up user of the stand-in. `profile` is the user as the service sends it.
struct DemoUser {
    qint64 id = 0;
    QString email;
    QString password;
    QJsonObject profile;
};

// The users every stand-in starts with. Feature routes keep their own data in
// Standin::data<T>() and key it by these user ids.
struct DemoData {
    QList<DemoUser> users = seedUsers();

    DemoUser *user(qint64 id);
    DemoUser *userByEmail(const QString &email);

    static QList<DemoUser> seedUsers();
};

} // namespace olvex::standin
