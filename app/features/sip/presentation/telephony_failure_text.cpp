#include "telephony_failure_text.h"

#include "features/sip/data/sip_service.h"

#include "core/error/failure_text.h"

namespace olvex {

QString telephonyFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SipServiceException &e) {
        return e.toString();
    } catch (...) {
    }
    return failureText(failure);
}

} // namespace olvex
