#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <optional>

namespace olvex {

// What the user is told when a server's certificate was refused, the same for the REST service and the SIP
// server: an issuer we do not trust and a certificate made out for another host need different fixes. Nothing
// for an empty list (no certificate check failed).
std::optional<QString> certificateFailureText(const QList<QSslError> &errors);

} // namespace olvex
