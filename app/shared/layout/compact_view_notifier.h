#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_container.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// Whether the signed-in window is the single compact dialer, kept in the local preference
// "desktop_compact_view" across restarts and sign-outs.
class CompactViewNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CompactView)
    QML_SINGLETON
    Q_PROPERTY(bool compact READ compact NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
public:
    static constexpr const char *preferenceKey = "desktop_compact_view";

    // No default constructor on purpose: Qt 6.4 would then build a QML singleton of its own
    // instead of calling create(), and QML would toggle a flag that the shell never reads.
    explicit CompactViewNotifier(QObject *parent);
    static CompactViewNotifier *create(QQmlEngine *, QJSEngine *);

    const AsyncValue<bool> &state() const { return m_state; }
    // The flag as its readers take it: false while loading or after a failed load.
    bool compact() const { return m_state.value.value_or(false); }
    bool loaded() const { return m_state.kind == AsyncValue<bool>::Kind::Data; }

    Q_INVOKABLE void toggle();
    // Only ever called with false (the compact dialer's "Expand").
    Q_INVOKABLE void setCompact(bool compact);

signals:
    void stateChanged();

private:
    void build();
    void publishAndStore(bool compact);

    AsyncValue<bool> m_state;
};

extern const Provider<CompactViewNotifier> compactViewProvider;

} // namespace olvex
