#pragma once

#include <QSet>

#include <functional>

namespace olvex::standin {

// Who has Do Not Disturb on, as the settings routes keep it (Standin::data<Presence>()). A local
// stack sets `changed` to stop ringing such a user, as the hosted service does.
struct Presence {
    QSet<qint64> doNotDisturb;
    std::function<void(qint64 userId, bool doNotDisturb)> changed;
};

} // namespace olvex::standin
