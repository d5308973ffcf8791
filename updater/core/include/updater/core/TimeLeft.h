#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

// How long a write has left, from the rate at which its progress is really made. A front feeds
// it every progress reading with the time it came (the time is always given, so that a test
// needs no clock) and asks for the estimate whenever it draws.
//
// The clock starts at the first reading that moves: a worker sits at its first value while it
// checks the package, which says nothing about the bus. The rate is the work of the last
// kWindow over that time (from a reading to the last one), so that it follows a bus that slows down, and a stall (no reading)
// makes the time left grow with the time since the last reading. An advance of more than
// kJumpShare at once, right after the reading before it (a reset's small records), is counted
// as done but not as rate. The rate used follows the measured one smoothly (time constant
// kSmoothing), so that a burst of readings moves the answer only a little.
class TimeLeft {
public:
    using Clock = std::chrono::steady_clock;

    // Until this long after the clock started there is no estimate.
    static constexpr std::chrono::seconds kSettle{3};
    // The rate is measured over at most this long.
    static constexpr std::chrono::seconds kWindow{20};
    // How fast the rate used follows the measured one.
    static constexpr std::chrono::seconds kSmoothing{4};
    // An advance of more than this share of the whole, within kJumpTime of the reading before
    // it, tells nothing about the rate.
    static constexpr double kJumpShare = 0.05;
    static constexpr std::chrono::milliseconds kJumpTime{500};
    // Readings this close to the one before came together (one write's chunks reported as it
    // ends): one arrival.
    static constexpr std::chrono::milliseconds kTogether{50};
    // Fewer arrivals of readings that moved since the clock started: no estimate.
    static constexpr int kLeastArrivals = 3;

    // `done` of `total` (bytes, or a percentage of 100) at `at`; times never go back. A reading
    // below the last one (a new operation) starts again.
    void note(uint64_t done, uint64_t total, Clock::time_point at);
    // The seconds left at `now`: nothing while the estimate is unknown (the first kSettle, too
    // arrivals of readings that moved, nothing moved over the whole window); 0 once everything is done.
    std::optional<double> secondsLeft(Clock::time_point now);
    // Forgets every reading.
    void reset();

private:
    struct Reading {
        Clock::time_point at;
        double done = 0;  // share of the whole, 0 to 1
        double rated = 0; // the same, less the jumps before it: what the rate is measured on
    };


    bool mAny = false;         // a reading came
    double mFirstDone = 0;     // the first reading, before the clock started
    int mArrivals = 0;         // arrivals of readings that moved since the clock started
    Clock::time_point mStart;  // when the clock started (the first reading that moved)
    std::deque<Reading> mReadings; // those of the last kWindow (the last one at least)
    std::optional<double> mRate; // share of the whole a second, smoothed
    Clock::time_point mRateAt;
};

// The time left as a person reads it: "about 40 s" (a multiple of 5 s, the nearest) below a
// minute and "about 2 min" (whole minutes, the nearest) from there on.
struct roundedTimeLeft_t {
    enum class Unit { Seconds, Minutes };
    Unit unit = Unit::Seconds;
    int count = 0;

    int seconds() const { return unit == Unit::Minutes ? count * 60 : count; }
    bool operator==(const roundedTimeLeft_t& other) const { return unit == other.unit && count == other.count; }
    bool operator!=(const roundedTimeLeft_t& other) const { return !(*this == other); }
};

// `seconds` rounded as above (5 s at least); nothing for nothing or for 0 and less (done).
std::optional<roundedTimeLeft_t> roundTimeLeft(std::optional<double> seconds);

// What a front shows of an estimate, without flicker: a new value at most once a second,
// rounded, nothing at once when nothing is known, and a rise of less than a whole step (5 s, a minute) above what is shown is not
// shown, so that an estimate hovering at a boundary does not flip between two values.
class TimeLeftShown {
public:
    using Clock = TimeLeft::Clock;
    static constexpr std::chrono::seconds kInterval{1};

    // The value to show at `now` for the estimate `seconds` (TimeLeft::secondsLeft).
    std::optional<roundedTimeLeft_t> update(std::optional<double> seconds, Clock::time_point now);
    std::optional<roundedTimeLeft_t> shown() const { return mShown; }

private:
    bool mAny = false;
    Clock::time_point mChecked;
    std::optional<roundedTimeLeft_t> mShown;
};
