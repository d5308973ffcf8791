#pragma once

#include <cstdio>
#include <string>

namespace pellixctl {

// Progress of a long operation on pellixctl's output: on a terminal one line redrawn in place,
// a bar with the percentage and the status text; otherwise (a pipe, a file, a log) one plain
// line per status text, "[ 33%] Updating RootFS (50%)", so that logs stay readable.
class ProgressDisplay {
public:
    // Draws on `out`; a bar when `out` is a terminal whose TERM is not "dumb".
    explicit ProgressDisplay(std::FILE* out);
    // Ends a bar's line if one is drawn.
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    bool drawsBar() const { return mBar; }

    // A new value, 0 to 100 (others are clamped): redraws a bar; plain lines wait for a text.
    void setProgress(int percent);
    // A new status text: redraws a bar, or prints a plain line with the current value. Bytes
    // outside printable ASCII are shown escaped, so a text cannot drive the terminal.
    void setStatus(const std::string& text);
    // Ends the bar's line (nothing for plain lines), so that what follows starts a fresh line.
    void finish();

private:
    void draw();

    std::FILE* mOut;
    bool mBar;
    bool mDrawn = false;
    int mPercent = 0;
    std::string mStatus;
};

} // namespace pellixctl
