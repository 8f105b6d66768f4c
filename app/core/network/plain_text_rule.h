#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace olvex {

// "localhost" or a loopback address: traffic that never leaves this machine.
bool isLoopbackHost(const QString &host);

// Why `url` may not be opened: a password, a token or a message would cross the network readable by anyone on
// the way. http:// and ws:// are for this machine only (the local stack and the tests); every other URL
// passes.
std::optional<QString> plainTextRefusal(const QUrl &url);

} // namespace olvex
