#pragma once

#include <QString>

#include <optional>

namespace olvex {

// The value of a future provider: loading, data or error. A refetch keeps the previous
// value while loading, so views can go on showing it.
template <class T>
struct AsyncValue {
    enum class Kind { Loading, Data, Error };

    Kind kind = Kind::Loading;
    std::optional<T> value;
    QString error;

    static AsyncValue loading(std::optional<T> previous = std::nullopt) { return { Kind::Loading, std::move(previous), {} }; }
    static AsyncValue data(T v) { return { Kind::Data, std::move(v), {} }; }
    static AsyncValue failure(QString message, std::optional<T> previous = std::nullopt)
    {
        return { Kind::Error, std::move(previous), std::move(message) };
    }

    bool isLoading() const { return kind == Kind::Loading; }
    bool hasError() const { return kind == Kind::Error; }
    bool hasValue() const { return value.has_value(); }
    bool operator==(const AsyncValue &) const = default;
};

} // namespace olvex
