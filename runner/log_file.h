#pragma once

#include <QtGlobal>

namespace olvex::runner {

// Names a file that takes the whole log of the run (appended): the run command keeps its
// terminal for the stack's lines and what needs a person's eye.
inline constexpr const char *logFileVariable = "OLVEX_LOG_FILE";

// What the console still shows while the log goes to the file: warnings and worse, and the
// application's plain info lines (the ones it prints in every build).
bool showsOnConsole(QtMsgType type, const char *category);

// Sends the log to the file the variable names, each line led by its time and level
// ("12:00:01.250 warning olvex.sip: ..."); without it nothing changes. A file that cannot be
// opened is one warning on the console, and the log stays there.
void logToFileIfNamed();

} // namespace olvex::runner
