// The time left of a write, from the progress readings a front receives, with the times given by
// the test: when there is no estimate, how close it is on a steady bus, what a stall, bunched
// readings and jumps do to it, and how it is rounded and shown.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "updater/core/TimeLeft.h"

namespace {

using Clock = TimeLeft::Clock;

Clock::time_point at(double seconds)
{
    return Clock::time_point{} + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

struct Reading {
    double at;   // seconds
    int percent; // of the whole
};

// Readings of `from` to `to` percent, one per percent, evenly from `start` to `end` seconds.
std::vector<Reading> steady(int from, int to, double start, double end)
{
    std::vector<Reading> readings;
    for (int p = from; p <= to; ++p)
        readings.push_back({to == from ? start : start + (end - start) * (p - from) / (to - from), p});
    return readings;
}

std::vector<Reading> operator+(std::vector<Reading> a, const std::vector<Reading>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the estimate must be at a time: unknown, within [low, high], or above the one asked for
// just before.
struct Check {
    double at;
    enum Kind { Unknown, Between, Rising } kind;
    double low = 0;
    double high = 0;
};

Check unknownAt(double t) { return {t, Check::Unknown}; }
Check near(double t, double seconds, double tolerance) { return {t, Check::Between, seconds - tolerance, seconds + tolerance}; }
Check risingAt(double t) { return {t, Check::Rising}; }

} // namespace

TEST(TimeLeftEstimate, FollowsTheMeasuredRate)
{
    struct Case {
        const char* what;
        std::vector<Reading> readings;
        std::vector<Check> checks;
    };
    const Case cases[] = {
        {"unknown in the first seconds after the first move, then right",
         steady(0, 100, 0, 100),
         {unknownAt(0.5), unknownAt(2.5), unknownAt(3.9), near(5, 95, 2), near(30, 70, 1.5)}},
        {"a fast bus still waits its first seconds",
         steady(0, 100, 0, 10),
         {unknownAt(1), unknownAt(2.9), near(4, 6, 1)}},
        {"the wait at the first value (the package checked) is not counted",
         std::vector<Reading>{{0, 0}} + steady(1, 100, 10, 109),
         {unknownAt(9), unknownAt(12.5), near(15, 94, 2), near(60, 49, 1.5)}},
        {"a steady slow bus gives the right answer",
         steady(0, 100, 0, 200),
         {near(20, 180, 4), near(100, 100, 2), near(150, 50, 1.5), near(190, 10, 1)}},
        {"a stall makes it grow, and it comes back once the bus goes on",
         steady(0, 50, 0, 50) + steady(51, 100, 61, 110),
         {near(50.5, 50, 1.5), risingAt(52), risingAt(54), risingAt(56), risingAt(58), risingAt(60),
          {60, Check::Between, 55, 120}, near(95, 15, 2.5)}},
        {"a whole window without progress: unknown",
         steady(0, 20, 0, 20),
         {near(19, 81, 2), unknownAt(41)}},
        // A reset: three small records at once, then ConfLog at 1 % a second.
        {"jumps count as done, not as rate",
         std::vector<Reading>{{0, 0}, {1.0, 30}, {1.2, 60}, {1.4, 70}} + steady(71, 100, 2.4, 31.4),
         {unknownAt(3.5), near(10, 21.4, 2.5), near(20, 11.4, 1.5)}},
        {"done: nothing left",
         steady(0, 100, 0, 10),
         {near(10.5, 0, 0)}},
        {"a reading below the last one starts again",
         steady(0, 40, 0, 40) + std::vector<Reading>{{41, 0}, {42, 1}, {43, 2}},
         {near(40.5, 60, 1.5), unknownAt(43.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeLeft estimate;
        size_t next = 0;
        std::optional<double> before;
        for (const Check& check : c.checks) {
            // The front asks each time it draws, as readings come.
            for (; next < c.readings.size() && c.readings[next].at <= check.at; ++next) {
                estimate.note(uint64_t(c.readings[next].percent), 100, at(c.readings[next].at));
                (void)estimate.secondsLeft(at(c.readings[next].at));
            }
            const std::optional<double> left = estimate.secondsLeft(at(check.at));
            switch (check.kind) {
            case Check::Unknown:
                EXPECT_FALSE(left) << "at " << check.at << ": " << left.value_or(-1);
                break;
            case Check::Between:
                ASSERT_TRUE(left) << "at " << check.at;
                EXPECT_GE(*left, check.low) << "at " << check.at;
                EXPECT_LE(*left, check.high) << "at " << check.at;
                break;
            case Check::Rising:
                ASSERT_TRUE(left && before) << "at " << check.at;
                EXPECT_GT(*left, *before) << "at " << check.at;
                break;
            }
            before = left;
        }
    }
}

// Readings that come bunched at the same average rate (a cache that empties at once, a pause of
// the reporting thread) move the estimate only a little, asked for four times a second.
TEST(TimeLeftEstimate, BunchedReadingsDoNotMakeItJump)
{
    struct Case {
        const char* what;
        std::vector<Reading> readings;
        double from;  // checked from then on, once the readings say enough
        double least; // seconds it may be off at least: what the readings cannot tell
    };
    const Case cases[] = {
        {"four seconds at once", steady(0, 30, 0, 30) + steady(31, 34, 34, 34.1) + steady(35, 100, 35, 100), 5, 2},
        {"every fifth second", [] {
             std::vector<Reading> readings{{0, 0}};
             for (int p = 1; p <= 100; ++p)
                 readings.push_back({5.0 * ((p + 4) / 5) + 0.1 + 0.01 * ((p - 1) % 5), p});
             return readings;
         }(), 21, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeLeft estimate;
        size_t next = 0;
        for (double t = 0; t < 95; t += 0.25) {
            for (; next < c.readings.size() && c.readings[next].at <= t; ++next)
                estimate.note(uint64_t(c.readings[next].percent), 100, at(c.readings[next].at));
            const std::optional<double> left = estimate.secondsLeft(at(t));
            if (t < c.from)
                continue;
            ASSERT_TRUE(left) << "at " << t;
            const double truth = 100 - t;
            EXPECT_NEAR(*left, truth, std::max(c.least, 0.12 * truth)) << "at " << t;
        }
    }
}

TEST(TimeLeftEstimate, IsRoundedAsAPersonReadsIt)
{
    using Unit = roundedTimeLeft_t::Unit;
    struct Case {
        std::optional<double> seconds;
        std::optional<roundedTimeLeft_t> shown;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0.0, std::nullopt},
        {-3.0, std::nullopt},
        {0.4, roundedTimeLeft_t{Unit::Seconds, 5}},
        {7.4, roundedTimeLeft_t{Unit::Seconds, 5}},
        {7.5, roundedTimeLeft_t{Unit::Seconds, 10}},
        {42.0, roundedTimeLeft_t{Unit::Seconds, 40}},
        {43.0, roundedTimeLeft_t{Unit::Seconds, 45}},
        {57.4, roundedTimeLeft_t{Unit::Seconds, 55}},
        {57.5, roundedTimeLeft_t{Unit::Minutes, 1}},
        {89.0, roundedTimeLeft_t{Unit::Minutes, 1}},
        {90.0, roundedTimeLeft_t{Unit::Minutes, 2}},
        {125.0, roundedTimeLeft_t{Unit::Minutes, 2}},
        {3600.0, roundedTimeLeft_t{Unit::Minutes, 60}},
    };
    for (const Case& c : cases) {
        const std::optional<roundedTimeLeft_t> rounded = roundTimeLeft(c.seconds);
        EXPECT_EQ(rounded.has_value(), c.shown.has_value()) << c.seconds.value_or(-99);
        if (rounded && c.shown) {
            EXPECT_TRUE(*rounded == *c.shown) << c.seconds.value_or(-99) << ": " << rounded->count;
        }
    }
}

// Shown: at most one new value a second, a drop at once, a rise only by more than a step.
TEST(TimeLeftEstimate, IsShownWithoutFlicker)
{
    using Unit = roundedTimeLeft_t::Unit;
    struct Step {
        double at;
        std::optional<double> seconds;
        int shown; // seconds shown, -1 for nothing
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"once a second", {{0, 40.0, 40}, {0.5, 20.0, 40}, {0.99, 10.0, 40}, {1.0, 20.0, 20}}},
        {"hovering at a boundary",
         {{0, 42.4, 40}, {1, 42.6, 40}, {2, 44.9, 40}, {3, 45.1, 45}, {4, 42.4, 40}, {5, 37.4, 35}}},
        {"minutes", {{0, 130.0, 120}, {1, 150.0, 120}, {2, 181.0, 180}, {3, 100.0, 120}, {4, 80.0, 60}}},
        {"unknown hides it at once", {{0, 40.0, 40}, {0.5, std::nullopt, -1}, {0.7, 38.0, -1}, {1.0, 22.0, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeLeftShown shown;
        for (const Step& step : c.steps) {
            const std::optional<roundedTimeLeft_t> value = shown.update(step.seconds, at(step.at));
            EXPECT_EQ(value ? value->seconds() : -1, step.shown) << "at " << step.at;
            if (value && value->seconds() >= 60) {
                EXPECT_EQ(value->unit, Unit::Minutes);
            }
        }
    }
}
