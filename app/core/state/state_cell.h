#pragma once

#include <utility>

namespace olvex {

// The one immutable state value of a notifier, replaced whole. `replace` answers whether
// listeners must hear of it: only on a real change, unless the state type has no equality.
// Contract: the notifier owns its cell and is its only writer, on the UI thread; its setState calls
// `replace` and emits the change signal when that answers true, so each real change is signalled
// once. Readers get `get()` by reference, valid until the next replace: copy what has to survive an
// await or a call that may change the state. A state is a plain value (usually a Q_GADGET struct
// with operator== and copy-with helpers) that holds no object changing on its own.
template <class State> class StateCell {
public:
    explicit StateCell(State initial = {})
        : m_value(std::move(initial))
    {
    }
    const State &get() const { return m_value; }
    bool replace(State next)
    {
        if constexpr (requires(const State &a, const State &b) { a == b; }) {
            if (next == m_value)
                return false;
        }
        m_value = std::move(next);
        return true;
    }
    // Changes the value in place, for a change too small to copy all of it for (one row of a
    // long list); the caller knows that it is a change.
    template <class Change> void edit(Change &&change) { change(m_value); }

private:
    State m_value;
};

} // namespace olvex
