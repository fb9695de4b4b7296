#include "gesture_recognition/AnalogousRecognizer.h"
#include "gesture_recognition/Error.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>

#include <fstream>

namespace qel::gesture_recognition {

// An archive names the class and nothing else: recognizers have no parameters to store.

template <typename Archive>
void serialize(Archive&, Recognizer&, unsigned)
{}

template <typename Archive>
void serialize(Archive& archive, AnalogousRecognizer& recognizer, unsigned)
{
    archive& boost::serialization::base_object<Recognizer>(recognizer);
}

} // namespace qel::gesture_recognition

BOOST_CLASS_EXPORT_GUID(qel::gesture_recognition::Recognizer, "Recognizer")
BOOST_CLASS_EXPORT_GUID(qel::gesture_recognition::AnalogousRecognizer, "AnalogousRecognizer")

namespace qel::gesture_recognition {
namespace {

using boost::archive::archive_exception;

/// The only class that an archive may name: Boost finds the abstract base by its key too, and
/// then dereferences the creator that such a class lacks.
constexpr const char* STORED_CLASS = "AnalogousRecognizer";

std::streamoff bytesLeft(std::istream& file)
{
    const std::streampos here = file.tellg();
    file.seekg(0, std::ios::end);
    const std::streamoff left = file.tellg() - here;
    file.seekg(here);
    return left;
}

/// Reads the length that precedes a text and the space after it, as Boost does. Boost believes the
/// length and allocates it before reading the text, so one that the file cannot hold is refused.
std::streamoff textLength(std::istream& file)
{
    long long length = 0;
    if (!(file >> length) || length < 0 || length >= bytesLeft(file))
        throw archive_exception(archive_exception::input_stream_error);
    file.get();
    return length;
}

/// Checks the signature's length; Boost reads and checks the signature itself.
void checkHeader(std::istream& file)
{
    const std::streampos start = file.tellg();
    textLength(file);
    file.seekg(start);
}

/// Checks the class that follows the header before Boost reads it: its id, which Boost uses as an
/// index unchecked (the first class of an archive is 0, and a null pointer -1), and its key.
void checkStoredClass(std::istream& file)
{
    const std::streampos start = file.tellg();
    int id = 0;
    if (!(file >> id) || (id != 0 && id != -1))
        throw archive_exception(archive_exception::unregistered_class);
    if (id == 0) {
        const std::streamoff length = textLength(file);
        if (length > BOOST_SERIALIZATION_MAX_KEY_SIZE - 1)
            throw archive_exception(archive_exception::invalid_class_name);
        std::string key(static_cast<size_t>(length), '\0');
        file.read(key.data(), length);
        if (key != STORED_CLASS)
            throw archive_exception(archive_exception::unregistered_class);
    }
    file.seekg(start);
}

} // namespace

std::unique_ptr<Recognizer> Recognizer::build(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw Error{"Recognizer::build: can't open file " + path};

    checkHeader(file);
    boost::archive::text_iarchive archive(file);
    checkStoredClass(file);
    Recognizer* recognizer = nullptr;
    archive >> recognizer;
    return std::unique_ptr<Recognizer>(recognizer);
}

void Recognizer::saveToFile(const Recognizer* recognizer, const std::string& path)
{
    std::ofstream file(path);
    if (!file)
        throw Error{"Recognizer::build: can't open file to write recognizer's config."};

    boost::archive::text_oarchive archive(file);
    archive << recognizer;
}

} // namespace qel::gesture_recognition
