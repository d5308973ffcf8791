#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "updater/core/TimeLeft.h"

namespace pellixctl {

// Progress of a long operation on pellixctl's output, in one of three forms:
// - on a terminal, one line redrawn in place: a bar with the percentage, the time left once the
//   rate is known ("about 2 min left", TimeLeft: from the whole operation's progress, which the
//   worker weighs by the bytes of each image, so that it is the rate of writing and reading back)
//   and the status text;
// - otherwise (a pipe, a file, a log) plain lines, "[ 33%] Updating RootFS (50%)": one per status
//   text, and for an image being written at most one per tenth of it, so that a log of an update
//   stays a few dozen lines long;
// - with JSON, one object per line: {"status", "progress", "secondsLeft"} for a status text, with
//   "image" and "percent" while an image is written (once per percent), for programs that follow
//   along; "secondsLeft" is null while the time left is unknown.
class ProgressDisplay {
public:
    enum class Form { Bar, Lines, Json };

    // Draws on `out`: JSON lines with `json`, else a bar when `out` is a terminal whose TERM is
    // not "dumb", else plain lines.
    ProgressDisplay(std::FILE* out, bool json);
    // Ends a bar's line if one is drawn.
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    Form form() const { return mForm; }
    bool drawsBar() const { return mForm == Form::Bar; }

    // A new value of the whole operation, 0 to 100 (others are clamped): redraws a bar; lines
    // and JSON wait for a text.
    void setProgress(int percent);
    // A new status text: redraws a bar, or prints a line or an object with the current value.
    // Controls and malformed UTF-8 are shown escaped, so a text cannot drive the terminal;
    // letters of any language pass.
    void setStatus(const std::string& text);
    // The status text of image `tag` written to `percent` of its size.
    void setImageStatus(const std::string& tag, int percent, const std::string& text);
    // Ends the bar's line (nothing for lines and JSON), so that what follows starts a fresh line.
    void finish();

private:
    void draw();
    void printLine();
    void printJson(const std::string* tag, int percent);
    std::optional<double> secondsLeft();

    std::FILE* mOut;
    Form mForm;
    bool mDrawn = false;
    int mPercent = 0;
    std::string mText;      // the status text as given
    std::string mStatus;    // the same, escaped for a terminal
    std::string mImage;     // image of the last image line printed
    int mImageStep = -1;    // its last tenth (lines) or percent (JSON) printed
    TimeLeft mTimeLeft;
    TimeLeftShown mTimeLeftShown;
};

// "about 40 s left", "about 2 min left", in the user's language.
std::string timeLeftWords(const roundedTimeLeft_t& left);
// The "secondsLeft" of a JSON progress object: whole seconds, or null while unknown.
nlohmann::ordered_json secondsLeftJson(std::optional<double> seconds);

} // namespace pellixctl
