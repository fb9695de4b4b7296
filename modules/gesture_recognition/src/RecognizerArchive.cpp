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

/// Boost indexes a table with the class id that follows the header, unchecked. The first class of
/// an archive is 0, and a null pointer -1.
void checkClassId(std::istream& file)
{
    using boost::archive::archive_exception;

    const std::streampos start = file.tellg();
    int id = 0;
    if (!(file >> id) || (id != 0 && id != -1))
        throw archive_exception(archive_exception::unregistered_class);
    file.seekg(start);
}

} // namespace

std::unique_ptr<Recognizer> Recognizer::build(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw Error{"Recognizer::build: can't open file " + path};

    boost::archive::text_iarchive archive(file);
    checkClassId(file);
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
