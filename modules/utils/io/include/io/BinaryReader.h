#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

namespace qel::utils::io {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "data files are little-endian");

/// Reads a binary file front to back. Every failure is a `std::ios_base::failure` that names the
/// file, and nothing is allocated for data that the file does not hold.
class BinaryReader {
public:
    explicit BinaryReader(std::string path);
    /// For a caller with its own wording: throws `std::runtime_error` with "<failure>: <path>" if
    /// the file cannot be opened.
    static BinaryReader open(const std::string& path, const std::string& failure);

    const std::string& path() const { return _path; }
    /// Bytes not yet read.
    uint64_t remaining() const { return _remaining; }

    template <typename T>
    T read()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        require(1, sizeof(T));
        T value;
        readBytes(&value, sizeof(T));
        return value;
    }

    template <typename T>
    std::vector<T> readArray(uint64_t count)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        require(count, sizeof(T));
        std::vector<T> values(count);
        readBytes(values.data(), count * sizeof(T));
        return values;
    }

    /// Throws unless `count` items of `itemSize` bytes are left.
    void require(uint64_t count, size_t itemSize) const;

private:
    void readBytes(void* target, size_t size);

    std::string _path;
    std::ifstream _stream;
    uint64_t _remaining = 0;
};

} // namespace qel::utils::io
