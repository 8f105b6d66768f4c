#pragma once

#include "error_handler.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <type_traits>

namespace olvex {

// Awaits a call of an API and raises any failure as ErrorHandler's NetworkException.
//   QCoro::Task<Contact> Repo::getContact(qint64 id) { return mapFailures(m_api->getContact(id)); }
template <class T> QCoro::Task<T> mapFailures(QCoro::Task<T> call)
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            co_return;
        } else {
            co_return co_await std::move(call);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    throw ErrorHandler::handle(failure);
}

} // namespace olvex
