/*
 * Fetches call history over the network and keeps the last dialled number in local preferences. A
 * history fetch goes to the shared CallsApi and comes back through mapFailures, while the two
 * last-number methods go to the platform's Preferences under one key. Those two log standard
 * exceptions at debug level instead of passing them on, so a caller sees a failed read as no
 * number.
 */
#include "calls_repository.h"

#include "calls_api.h"

#include "core/error/map_failures.h"
#include "core/platform/platform.h"

#include <olvex/platform/preferences.h>

#include <QLoggingCategory>

namespace olvex {

namespace {
// The last-number store's step messages: debug builds only.
#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcCalls, "olvex.calls", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcCalls, "olvex.calls")
#endif

QString preferenceKey()
{
    return QString::fromLatin1(CallsRepository::lastCalledNumberKey);
}
} // namespace

const Provider<CallsRepository> callsRepositoryProvider { QStringLiteral("callsRepositoryProvider"),
    [](ProviderContainer &c) { return makeProvided<CallsRepository>(c.readShared(callsApiProvider)); } };

CallsRepository::CallsRepository(std::shared_ptr<CallsApi> api)
    : m_api(std::move(api))
{
}

QCoro::Task<PaginatedCallsResponse> CallsRepository::fetchRecentCalls(qint64 page)
{
    return mapFailures(m_api->getRecentCalls(page));
}

QCoro::Task<void> CallsRepository::saveLastCalledNumber(QString number)
{
    try {
        // The platform lookup stands inside the try with the write, so a standard exception from
        // either is only logged.
        Platform::require<platform::Preferences>().setValue(preferenceKey(), number);
    } catch (const std::exception &e) {
        qCDebug(lcCalls).noquote() << QStringLiteral("Failed to save last called number: ")
                + QString::fromUtf8(e.what());
    }
    co_return;
}

QCoro::Task<std::optional<QString>> CallsRepository::getLastCalledNumber()
{
    try {
        const QVariant value = Platform::require<platform::Preferences>().value(preferenceKey());
        // Only an invalid QVariant counts as nothing stored; a stored empty string comes back as
        // an empty number.
        if (value.isValid())
            co_return value.toString();
    } catch (const std::exception &e) {
        qCDebug(lcCalls).noquote() << QStringLiteral("Failed to get last called number: ")
                + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

} // namespace olvex
