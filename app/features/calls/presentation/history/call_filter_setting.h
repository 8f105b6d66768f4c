#pragma once

#include "history_rules.h"

#include "core/state/provider_container.h"

#include <QObject>

namespace olvex {

// A kind filter kept for the whole run, so that it survives leaving the view.
class CallFilterSetting : public QObject {
    Q_OBJECT
public:
    CallKindFilter value() const { return m_value; }
    void set(CallKindFilter value)
    {
        if (value == m_value)
            return;
        m_value = value;
        emit changed();
    }

signals:
    void changed();

private:
    CallKindFilter m_value = CallKindFilter::All;
};

// The history screen's filter (all, missed, incoming, outgoing).
extern const Provider<CallFilterSetting> mobileCallFilterProvider;
// The desktop panel's filter (all, missed), a setting of its own.
extern const Provider<CallFilterSetting> callFilterProvider;

} // namespace olvex
