/*
 * Turns the ids seen in successive frames into lists of newly met and given-up users. Each
 * update() rebuilds the known users from the previous ones and the current presence, and replaces
 * both lists.
 */
#include "UserGenerator/UserRepository.h"

#include <atomic>
#include <utility>

namespace qel::module {
namespace {

// Trivially destructible: a worker may still read it while the process's statics are destroyed.
std::atomic<ClockFunction> defaultClock{nullptr};

} // namespace

void setDefaultClock(ClockFunction clock)
{
    defaultClock = clock;
}

double defaultClockMs()
{
    // Loaded once, so that a concurrent setDefaultClock() cannot make the pointer null between
    // test and call.
    const ClockFunction clock = defaultClock;
    return clock ? clock() : UserRepository::tickCounterMs();
}

Presence presenceIn(const cv::Mat& labels)
{
    Presence presence;
    for (const uint16_t label : cv::Mat_<uint16_t>(labels)) {
        // Higher labels would index past the bitset.
        if (label <= MAX_USER_ID)
            presence[label] = true;
    }
    return presence;
}

double UserRepository::tickCounterMs()
{
    return static_cast<double>(cv::getTickCount()) / cv::getTickFrequency() * 1000;
}

UserRepository::UserRepository(double timeoutMs, Clock clock)
    : _timeoutMs(timeoutMs), _clock(std::move(clock))
{}

void UserRepository::update(const Presence& presence)
{
    const double now = _clock();
    _newUsers.clear();
    _lostUsers.clear();

    Presence strangers = presence;
    for (const KnownUser& user : std::exchange(_knownUsers, {})) {
        strangers[user.id] = false;
        // With a timeout of 10000, an absent user last seen at 5000 is kept at 15000 and lost
        // after that.
        if (presence[user.id])
            _knownUsers.push_back({user.id, now});
        else if (now - user.lastSeenMs > _timeoutMs)
            _lostUsers.push_back(user.id);
        else
            _knownUsers.push_back(user);
    }

    // Skips bit 0, which presenceIn() sets for nobody.
    for (int id = 1; id <= MAX_USER_ID; ++id) {
        if (strangers[id]) {
            _newUsers.push_back(id);
            _knownUsers.push_back({id, now});
        }
    }
}

std::vector<int> UserRepository::getKnownUsers() const
{
    std::vector<int> ids;
    for (const KnownUser& user : _knownUsers)
        ids.push_back(user.id);
    return ids;
}

} // namespace qel::module
