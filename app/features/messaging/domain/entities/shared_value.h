#pragma once

#include <memory>
#include <optional>

namespace olvex {

// An optional, unchanging value kept behind a shared pointer: absent it costs one pointer, and
// copies of the value that holds it share it. Reads and compares like std::optional.
template <class T> class SharedValue {
public:
    SharedValue() = default;
    SharedValue(std::nullopt_t) { }
    SharedValue(T value)
        : m_value(std::make_shared<const T>(std::move(value)))
    {
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return m_value.get(); }

    friend bool operator==(const SharedValue &a, const SharedValue &b)
    {
        return a.m_value == b.m_value || (a.m_value && b.m_value && *a.m_value == *b.m_value);
    }

private:
    std::shared_ptr<const T> m_value;
};

} // namespace olvex
