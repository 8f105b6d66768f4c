#pragma once

#include <QByteArray>

// Messages of the RFC 4475 valid set (sections 3.1.1.1, 3.1.1.6, 3.1.1.9, 3.1.1.13), with CRLF line ends.
namespace rfc4475 {

// The text with each LF made CRLF.
QByteArray crlf(const char *text);
QByteArray wsinv();   // a short tortuous INVITE
QByteArray lwsdisp(); // no LWS between display name and <
QByteArray semiuri(); // parameters in the user part
QByteArray noreason(); // empty reason phrase

} // namespace rfc4475
