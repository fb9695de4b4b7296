/*
 * Recognizes time-of-flight cameras by one fixed name or by the pair of USB ids at the start of
 * the creation info.
 */
#include "Exporters/TimeOfFlight.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>

namespace qel::module {
namespace {

// Any of the vendors goes with any of the products.
constexpr std::array<uint16_t, 4> TOF_VENDOR_IDS = {0x0b05, 0x0451, 0x0bda, 0x05c8};
constexpr std::array<uint16_t, 6> TOF_PRODUCT_IDS = {0x182c, 0x182d, 0x9103,
                                                     0x5825, 0x022b, 0x0422};

template <typename Ids>
bool contains(const Ids& ids, unsigned id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

bool isTimeOfFlightDevice(const std::string& creationInfo)
{
    constexpr size_t DIGITS = 4;

    if (creationInfo == "ASUS Xtion2")
        return true;
    // With at least 5 characters, the second substr below starts no later than the end of the
    // string, where it yields an empty text instead of throwing.
    if (creationInfo.size() <= DIGITS)
        return false;

    // "0b05/182c@1/4" becomes "0b05 182c"; both ids are in their tables, so the answer is true.
    std::istringstream ids(creationInfo.substr(0, DIGITS) + ' ' +
                           creationInfo.substr(DIGITS + 1, DIGITS));
    // An id that cannot be read is left at 0, which is in neither table.
    unsigned vendor = 0;
    unsigned product = 0;
    ids >> std::hex >> vendor >> product;
    return contains(TOF_VENDOR_IDS, vendor) && contains(TOF_PRODUCT_IDS, product);
}

} // namespace qel::module
