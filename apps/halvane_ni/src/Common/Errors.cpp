/*
 * Converts between OpenNI statuses and C++ exceptions: a failed status can be thrown as a Refusal
 * or printed and passed on, and the exception in flight can be put into words. The functions about
 * the current exception take no argument, since they rethrow it to learn its type, so they may run
 * only inside a handler.
 */
#include "Common/Errors.h"

#include "gesture_recognition/Error.h"

#include <boost/core/demangle.hpp>
#include <cxxabi.h>

#include <cstdio>
#include <iostream>
#include <utility>

namespace qel::module {

void require(XnStatus status)
{
    if (status != XN_STATUS_OK)
        throw Refusal{status};
}

XnStatus reportFailure(XnStatus status, const char* what, const char* file, int line)
{
    if (status != XN_STATUS_OK)
        std::printf("%s failed: %s at %s, line %d\n", what, xnGetStatusString(status), file, line);
    return status;
}

std::string describeCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (const gesture_recognition::Error& error) {
        return error.message;
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        return text;
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return "Exception of type " + (type ? boost::core::demangle(type->name()) : "unknown");
    }
}

void reportCurrentException() noexcept
try {
    std::cerr << describeCurrentException() << std::endl;
} catch (...) {
    // Out of memory, or the host's error stream throws: there is no one left to tell.
}

void FrameGuard::reportIfNew() noexcept
{
    guarded([this] {
        const std::string error = describeCurrentException();
        // The exchange stores the new text and yields the old one, so the errors A, A, B, A are
        // reported three times.
        if (error != std::exchange(_lastError, error))
            reportCurrentException();
    });
}

} // namespace qel::module
