#include "updater/core/TimeLeft.h"

#include <algorithm>
#include <cmath>

namespace {

double secondsBetween(TimeLeft::Clock::time_point from, TimeLeft::Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Past this the figure means nothing to anyone: as good as unknown.
constexpr double kLongest = 100.0 * 3600.0;

} // namespace

void TimeLeft::reset()
{
    *this = TimeLeft();
}

void TimeLeft::note(uint64_t done, uint64_t total, Clock::time_point at)
{
    if (total == 0)
        return;
    const double share = std::min(1.0, double(done) / double(total));
    if (!mAny) {
        mAny = true;
        mFirstDone = share;
        return;
    }
    if (mReadings.empty()) {
        if (share > mFirstDone) {
            mStart = at;
            mReadings.push_back({at, share, share});
        } else {
            mFirstDone = share;
        }
        return;
    }
    const Reading last = mReadings.back();
    if (share < last.done) {
        reset();
        note(done, total, at);
        return;
    }
    if (share == last.done)
        return;
    // What comes together with the first reading that moved is part of it: the clock starts
    // after all of it (one write's chunks, each reported as the write ends).
    if (mReadings.size() == 1 && at - mStart < kTogether) {
        mReadings.front().done = mReadings.front().rated = share;
        return;
    }
    const double advance = share - last.done;
    Reading reading{at, share, last.rated + advance};
    if (advance > kJumpShare && at - last.at < kJumpTime)
        reading.rated = last.rated;
    else if (at - last.at >= kTogether)
        ++mArrivals;
    mReadings.push_back(reading);
    while (mReadings.size() > 1 && mReadings.front().at < at - kWindow)
        mReadings.pop_front();
}

std::optional<double> TimeLeft::secondsLeft(Clock::time_point now)
{
    if (mReadings.empty())
        return std::nullopt;
    const Reading& last = mReadings.back();
    if (last.done >= 1.0)
        return 0.0;
    if (now - mStart < kSettle || mArrivals < kLeastArrivals) {
        mRate.reset();
        return std::nullopt;
    }
    // Until a reading is later than readings usually are, the work is measured up to the last
    // one; from then on the time without one counts as time without work, less the usual wait.
    const double elapsed = secondsBetween(mStart, now);
    const double usual = secondsBetween(mStart, last.at) / mArrivals;
    const double gap = std::max(0.0, secondsBetween(last.at, now));
    const double end = gap <= usual ? elapsed - gap : elapsed - usual; // from the clock's start
    // The rate is measured from a reading to a reading: from the last one of the first arrival
    // inside the window, since readings that come together tell of work done before they came.
    size_t from = 0;
    while (from + 1 < mReadings.size() && mReadings[from].at < now - kWindow)
        ++from;
    while (from + 1 < mReadings.size() && mReadings[from + 1].at - mReadings[from].at < kTogether)
        ++from;
    const Reading& first = mReadings[from];
    const double span = end - secondsBetween(mStart, first.at);
    const double work = last.rated - first.rated;
    if (span <= 0 || work <= 0) {
        mRate.reset();
        return std::nullopt;
    }
    // The rate, not the time left, is what follows the measure smoothly: on a steady bus both are
    // right, and in a stall the time left then grows at once.
    const double measured = work / span;
    if (!mRate) {
        mRate = measured;
    } else {
        const double passed = std::max(0.0, secondsBetween(mRateAt, now));
        const double pull = 1.0 - std::exp(-passed / std::chrono::duration<double>(kSmoothing).count());
        *mRate += (measured - *mRate) * pull;
    }
    mRateAt = now;
    const double left = (1.0 - last.done) / *mRate - (elapsed - end);
    if (left > kLongest)
        return std::nullopt;
    return std::max(0.0, left);
}

std::optional<roundedTimeLeft_t> roundTimeLeft(std::optional<double> seconds)
{
    if (!seconds || !(*seconds > 0.0))
        return std::nullopt;
    if (*seconds < 57.5)
        return roundedTimeLeft_t{roundedTimeLeft_t::Unit::Seconds, std::max(5, 5 * int(std::floor(*seconds / 5.0 + 0.5)))};
    return roundedTimeLeft_t{roundedTimeLeft_t::Unit::Minutes, std::max(1, int(std::floor(*seconds / 60.0 + 0.5)))};
}

std::optional<roundedTimeLeft_t> TimeLeftShown::update(std::optional<double> seconds, Clock::time_point now)
{
    const std::optional<roundedTimeLeft_t> rounded = roundTimeLeft(seconds);
    // Nothing known is said at once: a figure must not outlast the estimate.
    if (!rounded) {
        mShown.reset();
        return mShown;
    }
    if (mAny && now - mChecked < kInterval)
        return mShown;
    mAny = true;
    mChecked = now;
    if (mShown && rounded->seconds() > mShown->seconds()) {
        const int step = mShown->unit == roundedTimeLeft_t::Unit::Minutes ? 60 : 5;
        if (*seconds <= double(mShown->seconds() + step))
            return mShown;
    }
    mShown = rounded;
    return mShown;
}
