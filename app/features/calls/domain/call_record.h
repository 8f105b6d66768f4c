/*
 * Holds one call as a plain value that C++ code copies and QML reads through gadget properties.
 * Fields the service may omit are optionals, so absent stays distinct from empty or zero, while id
 * and direction are mandatory when read from JSON. The accessors derive their answers from these
 * fields at each read, and equality and hash let records be compared and kept in hashed
 * containers.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvex {

// One call of the user's history, as the service keeps it, with the values every history
// view derives from it.
struct CallRecord {
    // A gadget has no change signals, so a view sees new values only when it is given a new
    // record.
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString direction MEMBER direction)
    Q_PROPERTY(bool hasRecording MEMBER hasRecording)
    Q_PROPERTY(bool isInbound READ isInbound)
    Q_PROPERTY(bool isOutbound READ isOutbound)
    Q_PROPERTY(bool isMissed READ isMissed)
    Q_PROPERTY(QString effectivePhoneNumber READ effectivePhoneNumber)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString formattedDuration READ formattedDuration)
    Q_PROPERTY(QString timeAgo READ timeAgo)

public:
    qint64 id = 0;
    std::optional<QString> fusionpbxUuid;
    std::optional<QString> callUuid;
    std::optional<QString> bridgeUuid;
    std::optional<QString> callerId;
    std::optional<QString> callerName;
    std::optional<QString> destination;
    std::optional<QString> destinationName;
    std::optional<QString> remoteNumber;
    std::optional<QString> remoteName;
    std::optional<QString> phoneNumber;
    std::optional<QString> formattedNumber;
    std::optional<QString> callerIdNumber;
    std::optional<QString> destinationNumber;
    std::optional<QString> contactName;
    QString direction;
    std::optional<QString> status;
    std::optional<QString> disposition;
    std::optional<QString> hangupCause;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> answerTime;
    std::optional<QDateTime> endTime;
    std::optional<QDateTime> createdAt;
    std::optional<QString> relativeTime;
    std::optional<qint64> duration;
    std::optional<qint64> billsec;
    std::optional<QString> durationFormatted;
    std::optional<QString> formattedDurationStr;
    bool hasRecording = false;
    std::optional<qint64> recordingId;
    std::optional<QString> recordingUrl;
    std::optional<QString> notes;
    std::optional<QJsonObject> metadata;
    std::optional<QJsonObject> extension;
    std::optional<QJsonObject> contact;

    // Throws json::JsonError on a wrong type, a missing "id" or "direction", or a bad date.
    static CallRecord fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    // Compares every field, so two readings of one call with the same id differ once, say,
    // relativeTime has changed.
    bool operator==(const CallRecord &) const = default;

    // An exact, case-sensitive match; a record with some other direction is neither inbound nor
    // outbound.
    bool isInbound() const { return direction == QLatin1String("inbound"); }
    bool isOutbound() const { return direction == QLatin1String("outbound"); }
    bool isMissed() const;
    QString effectivePhoneNumber() const;
    QString displayName() const;
    QString formattedDuration() const;
    // The default is evaluated at each call, so the timeAgo property reads the clock anew every
    // time.
    QString timeAgo(const QDateTime &now = QDateTime::currentDateTime()) const;
};

size_t qHash(const CallRecord &record, size_t seed = 0);

} // namespace olvex

// Stands outside the namespace because the macro specialises a template of the global one.
Q_DECLARE_METATYPE(olvex::CallRecord)
