/*
 * Fails both call requests with a not-available error.
 */
#include "unavailable_call_presentation.h"

namespace olvex::plugins {

QCoro::Task<void> UnavailableCallPresentation::endCall(QString)
{
    throw platform::PluginError::notAvailable(QString::fromLatin1(pluginName));
    // Not reached, but it makes this a coroutine, so the error surfaces when the task is awaited.
    co_return;
}

QCoro::Task<void> UnavailableCallPresentation::setCallConnected(QString)
{
    throw platform::PluginError::notAvailable(QString::fromLatin1(pluginName));
    co_return;
}

} // namespace olvex::plugins
