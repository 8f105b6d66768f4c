#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct osip_message;

namespace olvex::sipua {

using SipParams = QList<QPair<QString, QString>>;

// The parts of a SIP or SIPS URI; the user part unescaped.
struct UriParts {
    QString scheme;
    QString user;
    QString host;
    QString port;
    SipParams params;
    bool hasHeaders = false; // "?name=value" after the host
    bool hasParam(const QString &name) const;
};
std::optional<UriParts> parseUri(const QString &uri);

// name-addr / addr-spec with header parameters: From, To, Contact, Route, Record-Route, Refer-To.
struct NameAddr {
    QString displayName; // unquoted
    QString uri;
    SipParams params;

    QString param(const QString &name) const;
    void setParam(const QString &name, const QString &value);
    QString toString() const;
    static std::optional<NameAddr> parse(const QString &text);
};

// The parameters of a WWW-Authenticate or Proxy-Authenticate value, unquoted.
struct AuthChallenge {
    QString scheme; // "Digest"
    QString realm;
    QString nonce;
    QString opaque;
    QString algorithm;
    QString qop;
    QString stale;
};
std::optional<AuthChallenge> parseAuthChallenge(const QString &headerValue);

// The start line of a response inside a message/sipfrag body: "SIP/2.0 180 Ringing".
struct StatusLine {
    int code = 0;
    QString text;
};
std::optional<StatusLine> parseStatusLine(const QByteArray &sipfrag);

// One SIP message, parsed and built by osipparser2. Header names are case-insensitive and compact forms are
// understood; values are returned as osip prints them.
class SipMessage {
public:
    SipMessage(SipMessage &&) noexcept;
    SipMessage &operator=(SipMessage &&) noexcept;
    ~SipMessage();
    SipMessage clone() const;

    static std::optional<SipMessage> parse(const QByteArray &data);
    // None when the method is not a token or the URI cannot be parsed.
    static std::optional<SipMessage> request(const QString &method, const QString &requestUri);
    // Via, From, To, Call-ID and CSeq copied from the request.
    static SipMessage response(const SipMessage &request, int statusCode, const QString &reasonPhrase);
    // A response to a request that does not parse as a whole, built from those of its Via, From, To, Call-ID
    // and CSeq headers that parse one by one (the first of each but Via). None without a Via and a CSeq.
    static std::optional<SipMessage> responseToUnparsed(
        const QByteArray &data, int statusCode, const QString &reasonPhrase);

    QByteArray toBytes() const;

    bool isRequest() const;
    QString version() const; // "SIP/2.0"
    QString method() const;
    int statusCode() const;
    QString reasonPhrase() const;
    QString requestUri() const;

    QString header(const QString &name) const; // first value, or a null string
    QStringList headerValues(const QString &name) const;
    bool hasHeader(const QString &name) const { return !headerValues(name).isEmpty(); }
    // False (and nothing added) when the name is not a token or the value cannot be a header value.
    bool addHeader(const QString &name, const QString &value);
    // Adds a "Name: value" line; false when it is not one.
    bool addHeaderLine(const QString &line);
    void removeHeader(const QString &name);

    QString callId() const;
    quint32 cseqNumber() const;
    QString cseqMethod() const;
    void setCseq(quint32 number, const QString &method);
    std::optional<NameAddr> from() const;
    std::optional<NameAddr> to() const;
    QString fromTag() const;
    QString toTag() const;
    void setToTag(const QString &tag);
    QString topViaBranch() const;
    void setTopViaBranch(const QString &branch);
    QList<NameAddr> nameAddrs(const QString &name) const; // Contact, Route, Record-Route

    QByteArray body() const; // as received (by Content-Length) or as set, whatever its type
    QString contentType() const; // "type/subtype", lower case
    void setBody(const QByteArray &body, const QString &contentType);

    // Via, From, To, Call-ID and CSeq are present and well formed, and a request's CSeq method is its own.
    bool hasMandatoryHeaders() const;

private:
    struct Deleter {
        void operator()(osip_message *message) const;
    };
    explicit SipMessage(osip_message *message);
    std::unique_ptr<osip_message, Deleter> m_message;
    QHash<QString, QString> m_spellings; // header names as we added them; osip keeps them in lower case
    QByteArray m_body; // osip keeps only the first part of a multipart body
};

// The canonical (full, lower-case) form of a header name; compact forms map to their full names.
QString canonicalHeaderName(const QString &name);
bool isToken(const QString &text);
// Text for a reason phrase or a header value: control characters removed.
QString headerSafe(const QString &text);

} // namespace olvex::sipua
