/*
 * Reads a file front to back and keeps count of the bytes left, so that a size found in the data
 * can be checked before it is used.
 */
#include "io/BinaryReader.h"

#include <filesystem>

namespace qel::utils::io {

BinaryReader::BinaryReader(std::string path) : _path(std::move(path))
{
    // Asked first: only a regular file has a size, and opening a pipe would wait for ever.
    std::error_code error;
    _remaining = std::filesystem::file_size(_path, error);
    if (!error)
        _stream.open(_path, std::ios::binary);
    if (!_stream.is_open())
        throw std::ios_base::failure(_path + ": cannot open file");
}

BinaryReader BinaryReader::open(const std::string& path, const std::string& failure)
{
    try {
        return BinaryReader(path);
    } catch (const std::ios_base::failure&) {
        throw std::runtime_error(failure + ": " + path);
    }
}

void BinaryReader::require(uint64_t count, size_t itemSize) const
{
    // Dividing cannot overflow as `count * itemSize` could: with 3 bytes left and items of 2, 3 /
    // 2 = 1, so a count of 2 or more throws.
    if (count > _remaining / itemSize)
        throw std::ios_base::failure(_path + ": the file ends too early");
}

void BinaryReader::readBytes(void* target, size_t size)
{
    if (!_stream.read(static_cast<char*>(target), static_cast<std::streamsize>(size)))
        throw std::ios_base::failure(_path + ": cannot read file");
    _remaining -= size;
}

} // namespace qel::utils::io
