/*
 * Defines the provider that builds the quality notifier without using its container.
 */
#include "call_quality_notifier.h"

namespace olvex {

const Provider<CallQualityNotifier> callQualityMetricsProvider { QStringLiteral("callQualityMetricsProvider"),
    [](ProviderContainer &) { return makeProvided<CallQualityNotifier>(); } };

} // namespace olvex
