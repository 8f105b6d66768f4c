#include "dtmf_tones.h"

namespace olvex::webrtc {

namespace {
const QString tones = QStringLiteral("0123456789*#ABCD");
}

std::optional<int> dtmfEventCode(QChar tone)
{
    const qsizetype code = tones.indexOf(tone.toUpper());
    if (code < 0)
        return std::nullopt;
    return int(code);
}

QString dtmfTone(int eventCode)
{
    if (eventCode < 0 || eventCode >= tones.size())
        return {};
    return tones.at(eventCode);
}

} // namespace olvex::webrtc
