#include "contact_sheet_requests.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"

#include <QQmlEngine>

namespace olvex {

ContactSheetRequests &ContactSheetRequests::instance()
{
    static ContactSheetRequests requests;
    return requests;
}

ContactSheetRequests *ContactSheetRequests::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ContactSheetRequests::contactCreated() { ProviderContainer::current().read(recentCallsProvider).refresh(); }

} // namespace olvex
