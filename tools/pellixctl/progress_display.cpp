/*
 * Shows the progress of one operation as a bar redrawn on its line, as plain lines or as JSON
 * objects, a form chosen once at construction. The setters store the percentage and text, then
 * hand over to the one output method of that form. A new percentage alone redraws only a bar; the
 * other forms report it with their next status. No lock is taken, so calls must come one at a
 * time.
 */
#include "pellixctl/progress_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "pellixctl/disk_report.h"
#include "pellixctl/output.h"
#include "pellixctl/words.h"
#include "sdk/printable.h"

namespace pellixctl {

namespace {

int terminalColumns(std::FILE* out)
{
    struct winsize size {};
    if (::ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool isTerminal(std::FILE* out)
{
    const char* term = std::getenv("TERM");
    return ::isatty(fileno(out)) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}

} // namespace

std::string timeLeftWords(const roundedTimeLeft_t& left)
{
    return left.unit == roundedTimeLeft_t::Unit::Minutes ? say(Words::tr("about %1 min left"), left.count)
                                                         : say(Words::tr("about %1 s left"), left.count);
}

// An unknown time becomes JSON null, not 0, which would read as finished. Otherwise it is rounded
// to whole seconds: 12.5 gives 13.
nlohmann::ordered_json secondsLeftJson(std::optional<double> seconds)
{
    if (!seconds)
        return nullptr;
    return std::llround(*seconds);
}

ProgressDisplay::ProgressDisplay(std::FILE* out, bool json)
    : mOut(out), mForm(json ? Form::Json : isTerminal(out) ? Form::Bar : Form::Lines)
{
}

ProgressDisplay::~ProgressDisplay()
{
    finish();
}

void ProgressDisplay::setProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // Noted even when the value repeats, so the estimate sees time pass without progress.
    mTimeLeft.note(uint64_t(percent), 100, TimeLeft::Clock::now());
    // Without the test of mDrawn a first call with 0, the starting value, would draw no bar.
    if (percent == mPercent && mDrawn)
        return;
    mPercent = percent;
    if (mForm == Form::Bar)
        draw();
}

void ProgressDisplay::setStatus(const std::string& text)
{
    mText = text;
    // The terminal and plain lines get this printable form; JSON gets the raw text.
    mStatus = VarnoSDK::printableUtf8Text(text);
    mImage.clear();
    // Lower than any real step, so the next image report is printed.
    mImageStep = -1;
    switch (mForm) {
    case Form::Bar: draw(); break;
    case Form::Lines: printLine(); break;
    case Form::Json: printJson(nullptr, 0); break;
    }
}

void ProgressDisplay::setImageStatus(const std::string& tag, int percent, const std::string& text)
{
    percent = std::clamp(percent, 0, 100);
    mText = text;
    mStatus = VarnoSDK::printableUtf8Text(text);
    // A line for the first report in each tenth (the last one, 100 %, included); an object for
    // each percent.
    const int step = mForm == Form::Lines ? percent / 10 : percent;
    const bool sameImage = tag == mImage;
    // In the lines form 60, 65 and 70 percent of one image give steps 6, 6 and 7, so two lines. A
    // bar is redrawn each time.
    if (mForm != Form::Bar && sameImage && step <= mImageStep)
        return;
    mImage = tag;
    mImageStep = step;
    switch (mForm) {
    case Form::Bar: draw(); break;
    case Form::Lines: printLine(); break;
    case Form::Json: printJson(&tag, percent); break;
    }
}

void ProgressDisplay::printLine()
{
    std::fprintf(mOut, "[%3d%%] %s\n", mPercent, mStatus.c_str());
    // Output to a pipe or file is buffered; without this a reader would see the lines late.
    std::fflush(mOut);
}

void ProgressDisplay::printJson(const std::string* tag, int percent)
{
    // JSON escapes what a terminal must not see itself; bytes that are not UTF-8 are replaced.
    nlohmann::ordered_json line;
    line["status"] = mText;
    if (tag) {
        line["image"] = *tag;
        line["percent"] = percent;
    }
    line["progress"] = mPercent;
    line["secondsLeft"] = secondsLeftJson(secondsLeft());
    std::fprintf(mOut, "%s\n", jsonLine(line).c_str());
    std::fflush(mOut);
}

std::optional<double> ProgressDisplay::secondsLeft()
{
    return mTimeLeft.secondsLeft(TimeLeft::Clock::now());
}

void ProgressDisplay::finish()
{
    // draw leaves the cursor on the bar's line, so a line break is owed. Clearing mDrawn below
    // makes a second call, such as the destructor's, print nothing.
    if (mForm == Form::Bar && mDrawn) {
        std::fputc('\n', mOut);
        std::fflush(mOut);
    }
    mDrawn = false;
}

void ProgressDisplay::draw()
{
    // The line must never wrap, or the carriage return would redraw only its last row.
    const int columns = terminalColumns(mOut);
    // A third of the width, within limits: 80 columns give 26, of which 13 are filled at 50
    // percent.
    const int barWidth = std::clamp(columns / 3, 10, 40);
    const int filled = barWidth * mPercent / 100;
    std::string line = "\r[" + std::string(size_t(filled), '#') +
                       std::string(size_t(barWidth - filled), '-') + "] ";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", mPercent);
    line += percent;
    const auto now = TimeLeft::Clock::now();
    if (const std::optional<roundedTimeLeft_t> left = mTimeLeftShown.update(mTimeLeft.secondsLeft(now), now)) {
        const std::string words = "  " + timeLeftWords(*left);
        // The 1 taken off the count is the carriage return, which fills no column. An estimate
        // that does not fit is left out whole.
        if (int(characterCount(line) - 1 + characterCount(words)) < columns - 1)
            line += words;
    }
    // With 80 columns the bar and percentage take 1 + 26 + 2 + 4 = 33; less the free last column
    // and two spaces, 44 remain for the status.
    const int room = columns - 1 - int(characterCount(line) - 1) - 2;
    if (room > 0 && !mStatus.empty())
        line += "  " + mStatus.substr(0, size_t(room));
    line += "\x1b[K"; // clear what a longer earlier text left on the line
    std::fputs(line.c_str(), mOut);
    std::fflush(mOut);
    mDrawn = true;
}

} // namespace pellixctl
