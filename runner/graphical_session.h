#pragma once

#include <QList>
#include <QtGlobal>

namespace olvex::runner {

inline constexpr const char *noGraphicalSessionLine
    = "Olvex needs a graphical session: no display could be opened.";

// Held while the application object connects to the display. Without one, Qt's platform
// trace and abort become the one line above and exit status 1; the platform's warnings of a
// start that works are passed on when the guard goes.
class GraphicalSessionGuard {
public:
    GraphicalSessionGuard();
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard &) = delete;
    GraphicalSessionGuard &operator=(const GraphicalSessionGuard &) = delete;
};

} // namespace olvex::runner
