#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvex {

// One voicemail as the service sends it, with the values the views derive from it.
struct Voicemail {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 duration MEMBER duration)
    Q_PROPERTY(bool isRead MEMBER isRead)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString shortDuration READ shortDuration)
    Q_PROPERTY(bool hasTranscription READ hasTranscription)
    Q_PROPERTY(QString transcriptionText READ transcriptionText)

public:
    qint64 id = 0;
    std::optional<QString> callerNumber;
    std::optional<QString> callerName;
    qint64 duration = 0;
    bool isRead = false;
    std::optional<QString> transcription;
    std::optional<QDateTime> createdAt;

    // Throws json::JsonError on a missing "id" or "duration", a wrong type or a bad date.
    static Voicemail fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Voicemail &) const = default;

    QString displayName() const;
    bool hasTranscription() const { return transcription && !transcription->isEmpty(); }
    QString transcriptionText() const { return transcription.value_or(QString()); }
    QString shortDuration() const;
    QString timeAgo(const QDateTime &now = QDateTime::currentDateTime()) const;
};

// The paging figures of one page of voicemails.
struct VoicemailsMeta {
    qint64 currentPage = 1;
    qint64 perPage = 20;
    qint64 lastPage = 1;
    qint64 total = 0;
    qint64 unreadCount = 0;

    static VoicemailsMeta fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const VoicemailsMeta &) const = default;
};

struct VoicemailsResponse {
    QList<Voicemail> data;
    VoicemailsMeta meta;

    // Throws json::JsonError unless "data" is a list of voicemails and "meta" an object.
    static VoicemailsResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const VoicemailsResponse &) const = default;
};

namespace voicemail_filter {
Q_NAMESPACE
enum class VoicemailFilter { All, Unread };
Q_ENUM_NS(VoicemailFilter)
} // namespace voicemail_filter
using voicemail_filter::VoicemailFilter;

// The value of the "status" query parameter.
QString statusText(VoicemailFilter filter);

} // namespace olvex

Q_DECLARE_METATYPE(olvex::Voicemail)
