#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qel::recording {

/// A private list of OpenNI's modules: the stock mock, recorder and codec modules, and any others
/// with their configuration directories. The contexts that are initialised while it exists read it
/// in place of the system's list, which it leaves untouched.
class Registration {
public:
    /// Pairs of a module's path and its configuration directory, which may be empty.
    explicit Registration(const std::vector<std::pair<std::string, std::string>>& modules = {});
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::string _root;
    std::string _previous;
    bool _hadPrevious;
};

} // namespace qel::recording
