#pragma once

#include "push_message.h"

#include <QCoro/QCoroTask>

namespace olvex {

class BackgroundPushEnvironment;

// Entry point for push messages that arrive while no UI runs: raises or ends an incoming
// call presentation, or shows a missed-call or new-message notification. It never fails;
// each branch prints one line, also in release builds. Not registered on this build.
QCoro::Task<void> pushBackgroundHandler(PushMessage message, BackgroundPushEnvironment &environment);

} // namespace olvex
