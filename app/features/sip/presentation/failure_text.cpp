/*
 * Turns a captured exception into text by rethrowing it and letting the first matching catch
 * clause choose the form.
 */
#include "failure_text.h"

#include "features/sip/data/sip_service.h"

#include "core/error/app_exception.h"

namespace olvex {

QString failureText(std::exception_ptr failure)
{
    try {
        // The pointer must not be null, since rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const SipServiceException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        // what() is read as UTF-8.
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Exception: unknown failure");
}

} // namespace olvex
