#include "compact_view_notifier.h"

#include "core/platform/platform.h"

#include <olvex/platform/preferences.h>

#include <QTimer>

namespace olvex {

const Provider<CompactViewNotifier> compactViewProvider { QStringLiteral("compactViewProvider"),
    [](ProviderContainer &) { return makeProvided<CompactViewNotifier>(nullptr); } };

CompactViewNotifier::CompactViewNotifier(QObject *parent)
    : QObject(parent)
{
    // Loaded after the current event, as an asynchronous read: readers see "loading" first.
    QTimer::singleShot(0, this, &CompactViewNotifier::build);
}

CompactViewNotifier *CompactViewNotifier::create(QQmlEngine *, QJSEngine *)
{
    return &ProviderContainer::current().read(compactViewProvider);
}

void CompactViewNotifier::build()
{
    if (!m_state.isLoading())
        return; // a toggle came first and decided
    auto *prefs = Platform::get<platform::Preferences>();
    if (!prefs) {
        m_state = AsyncValue<bool>::failure(QStringLiteral("No preferences store"));
    } else {
        const QVariant stored = prefs->value(QString::fromLatin1(preferenceKey));
        if (!stored.isValid())
            m_state = AsyncValue<bool>::data(false);
        else if (stored.typeId() == QMetaType::Bool)
            m_state = AsyncValue<bool>::data(stored.toBool());
        else
            m_state
                = AsyncValue<bool>::failure(QStringLiteral("The stored compact-view flag is not a boolean"));
    }
    emit stateChanged();
}

void CompactViewNotifier::toggle()
{
    publishAndStore(!compact());
}

void CompactViewNotifier::setCompact(bool compact)
{
    if (compact || !loaded() || !m_state.value.value_or(false))
        return;
    publishAndStore(false);
}

void CompactViewNotifier::publishAndStore(bool compact)
{
    m_state = AsyncValue<bool>::data(compact);
    emit stateChanged();
    if (auto *prefs = Platform::get<platform::Preferences>())
        prefs->setValue(
            QString::fromLatin1(preferenceKey), compact); // a failing store keeps the value in force
}

} // namespace olvex
