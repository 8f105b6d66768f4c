/*
 * Builds the two demo users and finds them by id or by email. seedUsers() fills the list when a
 * DemoData is created, and the lookups scan it in order and hand out pointers into it, so a caller
 * can change a user in place.
 */
#include "demo_data.h"

namespace olvex::standin {

// Null when no user has the id. The pointer stays good only while the users list is not resized or
// replaced.
DemoUser *DemoData::user(qint64 id)
{
    for (DemoUser &u : users) {
        if (u.id == id)
            return &u;
    }
    return nullptr;
}

DemoUser *DemoData::userByEmail(const QString &email)
{
    for (DemoUser &u : users) {
        if (u.email.compare(email, Qt::CaseInsensitive) == 0)
            return &u;
    }
    return nullptr;
}

QList<DemoUser> DemoData::seedUsers()
{
    // Both profiles embed this object, and their tenant_id has to equal its id, 10.
    const QJsonObject tenant { { "id", 10 }, { "name", "Harbor Dental" }, { "slug", "harbor-dental" },
        { "domain", "harbor.olvex.test" }, { "status", "active" },
        { "created_at", "2024-01-08T09:00:00.000000Z" }, { "updated_at", "2024-06-01T12:30:00.000000Z" } };
    const QJsonObject alex { { "id", 1 }, { "email", "alex.morgan@olvex.test" }, { "first_name", "Alex" },
        { "last_name", "Morgan" }, { "phone", "+15550100001" }, { "avatar_url", QJsonValue() },
        { "role", "admin" }, { "tenant_id", 10 }, { "tenant", tenant },
        { "extension",
            QJsonObject { { "id", 101 }, { "extension_number", "101" }, { "status", "active" },
                { "description", "Front desk" }, { "voicemail_enabled", true }, { "dnd_enabled", false } } },
        { "created_at", "2024-01-08T09:15:00.000000Z" }, { "updated_at", "2024-06-01T12:30:00.000000Z" } };
    const QJsonObject sam { { "id", 2 }, { "email", "sam.lee@olvex.test" }, { "first_name", "Sam" },
        { "last_name", QJsonValue() }, { "phone", "+15550100002" }, { "avatar_url", QJsonValue() },
        { "role", "agent" }, { "tenant_id", 10 }, { "tenant", tenant },
        { "extension",
            QJsonObject { { "id", 102 }, { "extension_number", "102" }, { "status", "active" },
                { "description", QJsonValue() }, { "voicemail_enabled", false }, { "dnd_enabled", false } } },
        { "created_at", "2024-02-20T14:00:00.000000Z" }, { "updated_at", "2024-02-20T14:00:00.000000Z" } };
    // The lookups read these outer ids and emails, not the profiles, so the two copies must agree.
    return {
        { 1, "alex.morgan@olvex.test", "harbor-demo-1", alex },
        { 2, "sam.lee@olvex.test", "harbor-demo-2", sam },
    };
}

} // namespace olvex::standin
