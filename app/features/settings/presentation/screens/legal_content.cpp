/*
 * Fetches a legal text, turns the answer into sections or an error text, and serves the sections
 * to a view as a flat list. The model starts a fetch from the event loop after construction, and
 * retry() starts another. A generation number lets only the latest fetch store its outcome.
 * readLegalAnswer() judges the answer without touching the model, so the rules for bad answers sit
 * in one place.
 */
#include "legal_content.h"

#include "core/config/env_config.h"
#include "core/network/api_endpoints.h"
#include "core/network/http_failure.h"
#include "core/network/http_transport.h"
#include "core/platform/platform.h"

#include <olvex/platform/files.h>

#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace olvex {

namespace {

LegalOutcome failure(const char *text)
{
    return { {}, std::nullopt, QString::fromLatin1(text) };
}
LegalOutcome failedToLoad()
{
    return failure("Failed to load content");
}
LegalOutcome unableToLoad()
{
    return failure("Unable to load content. Please check your connection.");
}

// Null or missing reads as empty text and leaves ok alone; a number, boolean, array or object
// clears it. Since ok is never raised again, one check after several calls covers them all.
QString textOrEmpty(const QJsonValue &value, bool &ok)
{
    if (value.isString())
        return value.toString();
    ok = ok && (value.isNull() || value.isUndefined());
    return {};
}

} // namespace

LegalOutcome readLegalAnswer(const std::optional<ApiResponse> &answer)
{
    // The order of the checks picks the text: no answer or a 404 gives "Unable to load", a 204 or
    // an empty 200 gives "Failed to load", and a 200 whose body is not a JSON object gives "Unable
    // to load" again.
    if (!answer || answer->statusCode < 200 || answer->statusCode > 299)
        return unableToLoad();
    if (answer->statusCode != 200 || answer->body.isEmpty())
        return failedToLoad();
    if (!answer->data.isObject())
        return unableToLoad();
    const QJsonObject json = answer->data.toObject();
    LegalOutcome outcome;
    const QJsonValue sections = json.value(QLatin1String("sections"));
    // Null or missing sections are no error: the outcome is then a success with an empty list.
    if (!sections.isNull() && !sections.isUndefined()) {
        if (!sections.isArray())
            return unableToLoad();
        // One malformed section rejects the whole text, so the page does not show a document with
        // a gap in it.
        for (const QJsonValue &item : sections.toArray()) {
            if (!item.isObject())
                return unableToLoad();
            bool ok = true;
            LegalSection section { textOrEmpty(item[QLatin1String("title")], ok),
                textOrEmpty(item[QLatin1String("content")], ok) };
            if (!ok)
                return unableToLoad();
            outcome.sections.append(section);
        }
    }
    const QJsonValue updated = json.value(QLatin1String("updated_at"));
    // A date of another type is left out and does not fail the text.
    if (updated.isString())
        outcome.updatedAt = updated.toString();
    return outcome;
}

LegalDocument legalDocument(LegalKind kind)
{
    if (kind == LegalKind::privacy)
        return { QStringLiteral("Privacy Policy"), ApiEndpoints::legalPrivacy,
            QStringLiteral("/olvex/privacy") };
    return { QStringLiteral("Terms of Service"), ApiEndpoints::legalTerms, QStringLiteral("/olvex/terms") };
}

// The zero timer fires when control returns to the event loop, which leaves room for setKind()
// first. With the model as its context, it does not fire once the model is destroyed.
LegalPageModel::LegalPageModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Fetched once the page has said which text it shows.
    QTimer::singleShot(0, this, [this] { fetch(); });
}

LegalPageModel::~LegalPageModel() = default;

int LegalPageModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(m_sections.size());
}

QVariant LegalPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sections.size())
        return {};
    const LegalSection &s = m_sections.at(index.row());
    return role == TitleRole ? s.title : role == ContentRole ? s.content : QVariant();
}

QHash<int, QByteArray> LegalPageModel::roleNames() const
{
    return { { TitleRole, "title" }, { ContentRole, "content" } };
}

// Changes the title and the paths but starts no fetch; a fetch reads the kind once, when it builds
// its request.
void LegalPageModel::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit kindChanged();
}

void LegalPageModel::retry()
{
    // The old sections stay in the model while loading; the new outcome replaces them.
    m_loading = true;
    m_error.reset();
    emit stateChanged();
    fetch();
}

void LegalPageModel::openInBrowser() const
{
    // Strict parsing makes a malformed address invalid, and the call then does nothing, as it does
    // when no launcher is available.
    const QUrl url(siteBase + legalDocument(LegalKind(m_kind)).webPath, QUrl::StrictMode);
    auto *launcher = Platform::get<platform::UrlLauncher>();
    if (url.isValid() && launcher && launcher->canLaunch(url))
        launcher->launch(url);
}

QCoro::Task<void> LegalPageModel::fetch()
{
    const quint64 generation = ++m_generation;
    QString base = EnvConfig::apiBaseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1); // exactly one "/" between base and path
    // A client of its own: no token, no renewal, the shared client's headers and time-outs.
    m_transport = std::make_shared<HttpTransport>(base, std::chrono::seconds(30));
    // A retry replaces m_transport while this request may still be waiting; the local reference
    // keeps its transport alive until then.
    const std::shared_ptr<HttpTransport> transport = m_transport;
    ApiRequest request { .method = "GET",
        .path = legalDocument(LegalKind(m_kind)).apiPath,
        .query = {},
        .body = {},
        .headers = { { "Content-Type", "application/json" }, { "Accept", "application/json" } } };
    QPointer<LegalPageModel> self(this);
    std::optional<ApiResponse> answer;
    try {
        answer = co_await transport->send(std::move(request));
    } catch (const HttpFailure &failure) {
        // The response kept in the failure still goes through readLegalAnswer(), so its status can
        // choose the text. Other exceptions leave the answer empty, which reads as a connection
        // problem.
        answer = failure.response();
    } catch (const std::exception &) {
    }
    if (!self || generation != m_generation)
        co_return; // the page closed, or a retry replaced this fetch
    LegalOutcome outcome = readLegalAnswer(answer);
    beginResetModel();
    // An error outcome carries no sections, so a failed retry also clears the text shown before.
    m_sections = std::move(outcome.sections);
    endResetModel();
    m_updatedAt = outcome.updatedAt;
    m_error = outcome.error;
    m_loading = false;
    emit stateChanged();
}

} // namespace olvex
