/*
 * Merges a burst of noted events into one, which takeDue() hands out a single time.
 */
#include "updater/core/Debounce.h"

#include <algorithm>

Debounce::Debounce(std::chrono::milliseconds quiet, std::chrono::milliseconds longestWait)
    : mQuiet(quiet), mLongestWait(std::max(quiet, longestWait))
{
}

void Debounce::note(Clock::time_point now)
{
    if (!mPending) {
        mPending = true;
        mFirst = now;
    }
    mLast = now;
}

Debounce::Clock::time_point Debounce::dueAt() const
{
    // With quiet 200 ms and longest wait 1000 ms, events noted from 0 to 900 fall due at 1000, not
    // 1100.
    return std::min(mLast + mQuiet, mFirst + mLongestWait);
}

bool Debounce::takeDue(Clock::time_point now)
{
    if (!mPending || now < dueAt())
        return false;
    mPending = false;
    return true;
}
