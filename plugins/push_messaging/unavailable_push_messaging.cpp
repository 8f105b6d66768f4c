/*
 * Fails every push call with a not-available PluginError that names the plug-in.
 */
#include "unavailable_push_messaging.h"

namespace olvex::plugins {

namespace {

platform::PluginError unavailable(const char *pluginName)
{
    return platform::PluginError::notAvailable(QString::fromLatin1(pluginName));
}

} // namespace

QCoro::Task<void> UnavailablePushMessagingCore::initializeApp()
{
    throw unavailable(pluginName);
    // Never reached, but it makes the function a coroutine, so the error travels in the task to
    // whoever awaits it.
    co_return;
}

QCoro::Task<QString> UnavailablePushMessaging::getToken()
{
    throw unavailable(pluginName);
    co_return {};
}

QCoro::Task<void> UnavailablePushMessaging::deleteToken()
{
    throw unavailable(pluginName);
    co_return;
}

} // namespace olvex::plugins
