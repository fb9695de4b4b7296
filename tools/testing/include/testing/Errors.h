#pragma once

#include <exception>
#include <ostream>
#include <sstream>
#include <string>

namespace qel::testing {

/// The text of the `std::exception` or character string that `action` throws; empty if it returns.
template <typename Action>
std::string errorOf(Action&& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    } catch (const char* text) {
        return text;
    }
    return {};
}

/// Collects what is written to a standard stream until the end of the scope.
class CapturedStream {
public:
    explicit CapturedStream(std::ostream& stream)
        : _stream(stream), _before(stream.rdbuf(_text.rdbuf()))
    {}
    ~CapturedStream() { _stream.rdbuf(_before); }

    std::string text() const { return _text.str(); }

private:
    std::ostringstream _text;
    std::ostream& _stream;
    std::streambuf* _before;
};

} // namespace qel::testing
