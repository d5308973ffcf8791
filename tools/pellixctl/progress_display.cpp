#include "progress_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "disk_report.h"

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

ProgressDisplay::ProgressDisplay(std::FILE* out) : mOut(out), mBar(isTerminal(out)) {}

ProgressDisplay::~ProgressDisplay()
{
    finish();
}

void ProgressDisplay::setProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == mPercent && mDrawn)
        return;
    mPercent = percent;
    if (mBar)
        draw();
}

void ProgressDisplay::setStatus(const std::string& text)
{
    mStatus = printable(text);
    if (mBar) {
        draw();
        return;
    }
    std::fprintf(mOut, "[%3d%%] %s\n", mPercent, mStatus.c_str());
    std::fflush(mOut);
}

void ProgressDisplay::finish()
{
    if (mBar && mDrawn) {
        std::fputc('\n', mOut);
        std::fflush(mOut);
    }
    mDrawn = false;
}

void ProgressDisplay::draw()
{
    // The line must never wrap, or the carriage return would redraw only its last row.
    const int columns = terminalColumns(mOut);
    const int barWidth = std::clamp(columns / 3, 10, 40);
    const int filled = barWidth * mPercent / 100;
    std::string line = "\r[" + std::string(size_t(filled), '#') +
                       std::string(size_t(barWidth - filled), '-') + "] ";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", mPercent);
    line += percent;
    const int room = columns - 1 - int(line.size() - 1) - 2;
    if (room > 0 && !mStatus.empty())
        line += "  " + mStatus.substr(0, size_t(room));
    line += "\x1b[K"; // clear what a longer earlier text left on the line
    std::fputs(line.c_str(), mOut);
    std::fflush(mOut);
    mDrawn = true;
}

} // namespace pellixctl
