#pragma once

#include <chrono>

// Makes one action of a burst of events: the action is due once no event has come for the
// quiet time, or once the burst has lasted the longest wait (so that a stream of events that
// never pauses still gets an action now and then). Time is given by the caller.
class Debounce {
public:
    using Clock = std::chrono::steady_clock;

    Debounce(std::chrono::milliseconds quiet, std::chrono::milliseconds longestWait);

    // An event at `now`.
    void note(Clock::time_point now);
    // True, once per burst, when the action is due at `now`; the burst is then over.
    bool takeDue(Clock::time_point now);
    bool pending() const { return mPending; }
    // When the pending action falls due if no further event comes.
    Clock::time_point dueAt() const;

private:
    std::chrono::milliseconds mQuiet;
    std::chrono::milliseconds mLongestWait;
    bool mPending = false;
    Clock::time_point mFirst;
    Clock::time_point mLast;
};
