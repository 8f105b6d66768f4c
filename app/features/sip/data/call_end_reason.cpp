#include "call_end_reason.h"

namespace olvex {

QString connectionLostReason() { return QStringLiteral("Connection lost"); }

std::optional<QString> callEndReason(const sipua::CallStateEvent &event)
{
    if (event.kind != sipua::CallStateKind::Failed && event.kind != sipua::CallStateKind::Ended)
        return std::nullopt;
    if (event.originator == sipua::Originator::System && event.cause == QLatin1String("Connection Error"))
        return connectionLostReason();
    if (event.cause == sipua::mediaLostCause)
        return QStringLiteral("Call ended: no audio connection");
    if (event.cause == sipua::mediaFailureCause)
        return QStringLiteral("Call ended: the audio connection could not be verified");
    // The user's own hang-up, decline or cancel needs no words.
    if (event.originator == sipua::Originator::Local
        && (event.cause == QLatin1String("Terminated") || event.cause == QLatin1String("Canceled")
            || event.cause == QLatin1String("Rejected")))
        return std::nullopt;
    switch (event.statusCode) {
    case 486:
    case 600:
        return QStringLiteral("Busy");
    case 404:
    case 484:
    case 604:
        return QStringLiteral("Number not found");
    case 487: // the caller gave up, or the call was answered elsewhere
        return std::nullopt;
    case 0:
        break;
    default:
        if (event.statusCode >= 300) {
            QString statusLine = QString::number(event.statusCode);
            if (const QString phrase = event.reasonPhrase.trimmed(); !phrase.isEmpty())
                statusLine += u' ' + phrase;
            return QStringLiteral("Call failed: ") + statusLine;
        }
        break;
    }
    // No final response: an ordinary BYE or CANCEL from the far end, or a failure of our own.
    if (event.cause.isEmpty() || event.cause == QLatin1String("Terminated") || event.cause == QLatin1String("Canceled"))
        return std::nullopt;
    return QStringLiteral("Call failed: ") + event.cause;
}

} // namespace olvex
