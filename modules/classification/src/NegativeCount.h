#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace qel::classification {

/// The allocation error of an array whose length a file gives as negative, with the file's name.
class NegativeCount : public std::bad_array_new_length {
public:
    NegativeCount(const std::string& path, const std::string& items)
        : _text(path + ": the number of " + items + " is negative")
    {}

    const char* what() const noexcept override { return _text.what(); }

private:
    std::runtime_error _text; ///< Unlike a string, it is copied without throwing.
};

} // namespace qel::classification
