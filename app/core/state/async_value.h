#pragma once

#include <QString>

#include <optional>

namespace olvex {

// The value of a future provider: loading, data or error. A refetch keeps the previous
// value while loading, so views can go on showing it.
// Contract: Loading holds the previous data or nothing; Data always holds a value; Error holds the
// failure's text and, when there was one, the previous data. A view may go on showing `value`
// whatever the kind; `isLoading` and `hasError` say what to show beside it. Its holder (a notifier
// or a query) replaces it whole on the UI thread and then signals; nothing else writes it.
template <class T> struct AsyncValue {
    enum class Kind { Loading, Data, Error };

    Kind kind = Kind::Loading;
    std::optional<T> value;
    QString error;

    static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        return { Kind::Loading, std::move(previous), {} };
    }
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
