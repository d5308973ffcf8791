#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "updater/core/TimeLeft.h"

namespace pellixctl {

// The progress of several disks written at once (update --all), one row per disk, in the forms
// of ProgressDisplay:
// - on a terminal, one line per disk, all redrawn in place (at most ten times a second, and at
//   once for a new status text), each with the time left of its own disk once it is known;
// - otherwise plain lines "LABEL: [ 33%] Updating RootFS (50%)", one per status text, and per
//   image being written at most one per tenth of it, for each disk;
// - with JSON, one object per line as a single update prints it ("secondsLeft" the disk's own),
//   with "disk" (the disk's unique ID) first.
// Every call may come from any thread: the workers report on their own.
class ProgressBoard {
public:
    struct Row {
        std::string label; // "disk 0 (sdb)", shown before the row's progress
        std::string id;    // the disk's unique ID, the "disk" field of JSON
    };

    ProgressBoard(std::FILE* out, bool json, std::vector<Row> rows);
    // Leaves the rows drawn, the cursor below them.
    ~ProgressBoard();
    ProgressBoard(const ProgressBoard&) = delete;
    ProgressBoard& operator=(const ProgressBoard&) = delete;

    bool drawsBars() const { return mForm == Form::Bar; }

    void setProgress(size_t row, int percent);
    void setStatus(size_t row, const std::string& text);
    void setImageStatus(size_t row, const std::string& tag, int percent, const std::string& text);
    // The row's last status text, once its operation has ended: from then on it shows no time left.
    void endRow(size_t row, const std::string& text);
    // Prints `text` and a newline on `stream` above the rows (on a terminal the rows are drawn
    // again below it), so that a note or a result never lands inside a row.
    void printAbove(std::FILE* stream, const std::string& text);
    // Draws the rows as they are now and stops redrawing them: what follows goes below.
    void finish();

private:
    enum class Form { Bar, Lines, Json };
    struct State {
        int percent = 0;
        std::string text;   // as given
        std::string status; // escaped for a terminal
        std::string image;
        int imageStep = -1;
        bool ended = false;
        TimeLeft timeLeft;
        TimeLeftShown timeLeftShown;
    };

    void setStatusLocked(size_t row, const std::string& text);

    void drawLocked(bool now);
    void eraseLocked();
    void printLineLocked(size_t row);
    void printJsonLocked(size_t row, const std::string* tag, int percent);

    std::mutex mMutex;
    std::FILE* mOut;
    Form mForm;
    std::vector<Row> mRows;
    std::vector<State> mStates;
    size_t mLabelWidth = 0;
    bool mDrawn = false;
    bool mFinished = false;
    std::chrono::steady_clock::time_point mLastDraw;
};

} // namespace pellixctl
