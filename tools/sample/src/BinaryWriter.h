#pragma once

#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

namespace qel::sample {

/// Writes records as they lie in memory.
class BinaryWriter {
public:
    explicit BinaryWriter(const std::string& path) : _path(path), _file(path, std::ios::binary) {}

    void writeInt32(size_t number) { write(std::vector{static_cast<int32_t>(number)}); }

    template <typename Record>
    void write(const std::vector<Record>& records)
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        _file.write(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
    }

    /// Throws, naming the file, if any of it could not be written.
    void close()
    {
        _file.close();
        if (!_file)
            throw std::runtime_error("Cannot write " + _path);
    }

private:
    std::string _path;
    std::ofstream _file;
};

} // namespace qel::sample
