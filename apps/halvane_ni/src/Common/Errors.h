#pragma once

#include <XnOpenNI.h>

#include <string>
#include <type_traits>

namespace qel::module {

/// Thrown to answer the runtime with `status` and no message.
struct Refusal {
    XnStatus status;
};

/// Throws a `Refusal` unless `status` is success.
void require(XnStatus status);

/// Writes a failed `status` to standard output, with `what` and the caller's place, and returns it.
XnStatus reportFailure(XnStatus status, const char* what, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE());

/// The text of the exception that is being handled, of whatever type it is.
std::string describeCurrentException();

/// Writes the exception that is being handled to the error stream.
void reportCurrentException() noexcept;

/// The boundary that no exception may cross: runs the body of an operation that OpenNI calls, and
/// turns whatever it throws into a message and a status. The body returns a status or nothing.
template <typename Operation>
XnStatus guarded(Operation&& operation) noexcept
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Operation>>) {
            operation();
            return XN_STATUS_OK;
        } else {
            return operation();
        }
    } catch (const Refusal& refusal) {
        return refusal.status;
    } catch (...) {
        reportCurrentException();
        return XN_STATUS_ERROR;
    }
}

/// The same boundary for work that is done every frame: an error that repeats is reported once.
class FrameGuard {
public:
    /// Returns whether `work` completed.
    template <typename Work>
    bool attempt(Work&& work)
    {
        try {
            work();
            return true;
        } catch (...) {
            reportIfNew();
            return false;
        }
    }

private:
    void reportIfNew() noexcept;

    std::string _lastError;
};

} // namespace qel::module
