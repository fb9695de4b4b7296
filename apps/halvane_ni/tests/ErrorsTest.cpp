/*
 * Checks that guarded() turns whatever an operation returns or throws into a status, with at most
 * one line on the error stream. A single table of operations drives the test: returned statuses
 * and refusals stay silent, while other exceptions leave their text or, if they carry none, the
 * name of their type.
 */
#include "Common/Errors.h"

#include "gesture_recognition/Error.h"

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace qel::module {
namespace {

// No code outside this namespace can name this type, so only a catch-all can take it.
struct Unrelated {};

TEST(Boundary, AnswersWhateverIsThrownWithAStatusAndOneMessage)
{
    const struct {
        const char* name;
        std::function<XnStatus()> operation;
        XnStatus status;
        std::string message; ///< On the error stream; "" for nothing.
    } cases[] = {
        {"success", [] { return XN_STATUS_OK; }, XN_STATUS_OK, ""},
        {"a status", [] { return XN_STATUS_BAD_PARAM; }, XN_STATUS_BAD_PARAM, ""},
        {"a refusal", []() -> XnStatus { throw Refusal{XN_STATUS_NO_MATCH}; }, XN_STATUS_NO_MATCH,
         ""},
        {"a standard error", []() -> XnStatus { throw std::invalid_argument("no such key"); },
         XN_STATUS_ERROR, "no such key\n"},
        {"a gesture error", []() -> XnStatus { throw gesture_recognition::Error{"no recognizer"}; },
         XN_STATUS_ERROR, "no recognizer\n"},
        {"plain text", []() -> XnStatus { throw "Error: stat_.size() == 0 "; }, XN_STATUS_ERROR,
         "Error: stat_.size() == 0 \n"},
        {"a string", []() -> XnStatus { throw std::string("a string"); }, XN_STATUS_ERROR,
         "a string\n"},
        {"a number", []() -> XnStatus { throw 42; }, XN_STATUS_ERROR, "Exception of type int\n"},
        {"another type", []() -> XnStatus { throw Unrelated{}; }, XN_STATUS_ERROR,
         "Exception of type qel::module::(anonymous namespace)::Unrelated\n"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ::testing::internal::CaptureStderr();
        // Status and text are both compared in full, so a missing line break or a second message
        // fails the case too.
        EXPECT_EQ(guarded(each.operation), each.status);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), each.message);
    }
}

} // namespace
} // namespace qel::module
