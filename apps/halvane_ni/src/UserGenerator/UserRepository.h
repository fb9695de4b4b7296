#pragma once

#include <opencv2/core.hpp>

#include <bitset>
#include <functional>
#include <vector>

namespace qel::module {

/// The highest id that a user can have. Id 0 is nobody.
constexpr int MAX_USER_ID = 25;

/// The user ids that one frame shows.
using Presence = std::bitset<MAX_USER_ID + 1>;

/// The ids that occur in a CV_16U label map, 0 included.
Presence presenceIn(const cv::Mat& labels);

/// Milliseconds since any fixed moment.
using ClockFunction = double (*)();

/// The clock of the repositories that are given none: the tick counter, unless `clock` replaces it
/// for the whole process. Null brings the tick counter back. For any thread.
void setDefaultClock(ClockFunction clock);
double defaultClockMs();

/// Decides which users are new and which are lost. A user is lost only after a long absence, so
/// that a drop-out of the segmentation raises no events. For one thread.
class UserRepository {
public:
    /// Milliseconds since any fixed moment.
    using Clock = std::function<double()>;

    static double tickCounterMs();

    explicit UserRepository(double timeoutMs, Clock clock = defaultClockMs);

    void update(const Presence& presence);
    void update(const cv::Mat& labels) { update(presenceIn(labels)); }

    /// Those whom the last update met for the first time, by ascending id.
    const std::vector<int>& getNewUsers() const { return _newUsers; }
    /// Those whom the last update gave up, in the order in which they became known.
    const std::vector<int>& getLostUsers() const { return _lostUsers; }
    std::vector<int> getKnownUsers() const;

private:
    struct KnownUser {
        int id;
        double lastSeenMs;
    };

    std::vector<KnownUser> _knownUsers;
    std::vector<int> _newUsers;
    std::vector<int> _lostUsers;
    double _timeoutMs;
    Clock _clock;
};

} // namespace qel::module
