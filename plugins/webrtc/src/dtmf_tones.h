#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace olvex::webrtc {

// RFC 4733 event codes of the DTMF tones: "0"-"9" are 0-9, "*" 10, "#" 11, "A"-"D" 12-15.
std::optional<int> dtmfEventCode(QChar tone);
// The tone of an event code; empty for codes that are not DTMF tones.
QString dtmfTone(int eventCode);

} // namespace olvex::webrtc
