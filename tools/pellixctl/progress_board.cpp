/*
 * Keeps a row of progress for each of several disks and writes it as a block of bars redrawn in
 * place, as plain lines or as JSON objects, a form chosen once at construction. Each public update
 * takes the mutex, changes its row's state and calls a helper ending in `Locked`, which expects
 * the mutex to be held already. Redrawing counts on the cursor resting just below the block, so
 * while bars are shown other text has to go through printAbove.
 */
#include "pellixctl/progress_board.h"
#include "pellixctl/words.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "pellixctl/output.h"
#include "pellixctl/progress_display.h"
#include "sdk/printable.h"

namespace pellixctl {

namespace board {

int columns(std::FILE* out)
{
    struct winsize size {};
    // The call fails on a pipe or file, and a terminal that does not know its size reports 0; both
    // get 80 columns.
    if (::ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool onTerminal(std::FILE* out)
{
    // An unset TERM still counts as a terminal; "dumb" does not, since the bars need cursor
    // movement.
    const char* term = std::getenv("TERM");
    return ::isatty(fileno(out)) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}

// At most `bytes` of UTF-8 `text`, cut before a character, not inside one.
std::string cutUtf8(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // A byte of the form 10xxxxxx continues a character, so a cut in front of one moves back. "aé"
    // is three bytes: a limit of 2 would split the é, moves to 1 and leaves "a".
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

// A draw asked for sooner than this after the last one is skipped unless it is forced; the state
// is kept and shows at the next draw.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

} // namespace board

// The states are counted from mRows, since `rows` has been moved from by then; mRows must
// therefore stay declared before mStates.
ProgressBoard::ProgressBoard(std::FILE* out, bool json, std::vector<Row> rows)
    : mOut(out), mForm(json ? Form::Json : board::onTerminal(out) ? Form::Bar : Form::Lines), mRows(std::move(rows)),
      mStates(mRows.size())
{
    for (const Row& row : mRows)
        mLabelWidth = std::max(mLabelWidth, characterCount(row.label)); // a translated label may hold accents
}

ProgressBoard::~ProgressBoard()
{
    finish();
}

void ProgressBoard::setProgress(size_t row, int percent)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    percent = std::clamp(percent, 0, 100);
    if (row >= mStates.size())
        return;
    // Noted before the check for an unchanged value, so the estimate also sees time pass without
    // progress. An ended row is left out, as endRow has cleared its estimate for good.
    if (!mStates[row].ended)
        mStates[row].timeLeft.note(uint64_t(percent), 100, TimeLeft::Clock::now());
    if (percent == mStates[row].percent)
        return;
    mStates[row].percent = percent;
    // Lines and JSON stay silent here; they carry the new percentage with the next status.
    if (mForm == Form::Bar)
        drawLocked(false);
}

void ProgressBoard::setStatus(size_t row, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    setStatusLocked(row, text);
}

void ProgressBoard::endRow(size_t row, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    if (row >= mStates.size())
        return;
    // The estimate is cleared before the closing text goes out, so that last output is made
    // without the old one.
    mStates[row].ended = true;
    mStates[row].timeLeft.reset();
    mStates[row].timeLeftShown = TimeLeftShown();
    setStatusLocked(row, text);
}

void ProgressBoard::setStatusLocked(size_t row, const std::string& text)
{
    if (row >= mStates.size())
        return;
    State& state = mStates[row];
    state.text = text;
    // The raw text is for JSON, which does its own escaping; the printable form is for bars and
    // lines.
    state.status = VarnoSDK::printableUtf8Text(text);
    state.image.clear();
    // Lower than any real step, so the next image report is printed whatever its percentage.
    state.imageStep = -1;
    switch (mForm) {
    case Form::Bar: drawLocked(true); break;
    case Form::Lines: printLineLocked(row); break;
    case Form::Json: printJsonLocked(row, nullptr, 0); break;
    }
}

void ProgressBoard::setImageStatus(size_t row, const std::string& tag, int percent, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    if (row >= mStates.size())
        return;
    State& state = mStates[row];
    percent = std::clamp(percent, 0, 100);
    state.text = text;
    state.status = VarnoSDK::printableUtf8Text(text);
    // As for one disk: a line for the first report in each tenth, an object for each percent.
    const int step = mForm == Form::Lines ? percent / 10 : percent;
    // In the lines form 31 and 34 percent of one image are both step 3, so the second is dropped,
    // and 40 is printed. A new tag starts afresh.
    if (mForm != Form::Bar && tag == state.image && step <= state.imageStep)
        return;
    state.image = tag;
    state.imageStep = step;
    switch (mForm) {
    case Form::Bar: drawLocked(false); break;
    case Form::Lines: printLineLocked(row); break;
    case Form::Json: printJsonLocked(row, &tag, percent); break;
    }
}

void ProgressBoard::printAbove(std::FILE* stream, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const bool redraw = mForm == Form::Bar && mDrawn && !mFinished;
    if (redraw)
        eraseLocked();
    // `stream` may be another FILE on the same terminal: the erasing must get there before the
    // text does.
    std::fflush(mOut);
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
    if (redraw)
        drawLocked(true);
}

void ProgressBoard::finish()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mFinished)
        return;
    // Forced, so that values skipped by the redraw interval still show at the end. It has to come
    // before mFinished is set, because drawLocked does nothing afterwards.
    if (mForm == Form::Bar && mDrawn)
        drawLocked(true);
    mFinished = true;
}

void ProgressBoard::printLineLocked(size_t row)
{
    std::fprintf(mOut, "%s: [%3d%%] %s\n", mRows[row].label.c_str(), mStates[row].percent,
                 mStates[row].status.c_str());
    std::fflush(mOut);
}

void ProgressBoard::printJsonLocked(size_t row, const std::string* tag, int percent)
{
    nlohmann::ordered_json line;
    line["disk"] = mRows[row].id;
    line["status"] = mStates[row].text;
    if (tag) {
        line["image"] = *tag;
        line["percent"] = percent;
    }
    line["progress"] = mStates[row].percent;
    line["secondsLeft"] = secondsLeftJson(mStates[row].timeLeft.secondsLeft(TimeLeft::Clock::now()));
    std::fprintf(mOut, "%s\n", jsonLine(line).c_str());
    std::fflush(mOut);
}

void ProgressBoard::eraseLocked()
{
    // Back to the first row, and everything from there on cleared.
    std::fprintf(mOut, "\x1b[%zuA\r\x1b[J", mRows.size());
    // The cursor is on the first row again, so the next draw must not move it up.
    mDrawn = false;
}

void ProgressBoard::drawLocked(bool now)
{
    if (mFinished || mRows.empty())
        return;
    const auto at = std::chrono::steady_clock::now();
    if (!now && mDrawn && at - mLastDraw < board::kRedrawInterval)
        return;
    mLastDraw = at;
    // No row may wrap, or moving up by the number of rows would not reach the first one.
    const int columns = board::columns(mOut);
    // A fifth of the width, within limits: 80 columns give 16, 200 give 30.
    const int barWidth = std::clamp(columns / 5, 10, 30);
    std::string block;
    if (mDrawn)
        block += "\x1b[" + std::to_string(mRows.size()) + "A";
    for (size_t i = 0; i < mRows.size(); ++i) {
        State& state = mStates[i];
        std::string line = "\r" + padRight(mRows[i].label, mLabelWidth);
        // Rounded down, so the bar is full only at 100: 16 * 99 / 100 is 15.
        const int filled = barWidth * state.percent / 100;
        line += " [" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '-') + "] ";
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", state.percent);
        line += percent;
        if (const std::optional<roundedTimeLeft_t> left = state.timeLeftShown.update(state.timeLeft.secondsLeft(at), at)) {
            const std::string words = "  " + timeLeftWords(*left);
            // The 1 taken off the line's count is the leading carriage return, which fills no
            // column. An estimate that does not fit is left out whole.
            if (characterCount(line) - 1 + characterCount(words) < size_t(std::max(columns - 1, 0)))
                line += words;
        }
        // With 80 columns and labels 4 wide, the row has used 4 + 2 + 16 + 2 + 4 = 28 columns;
        // less the free last column and two spaces, 49 remain for the status.
        const int room = columns - 1 - int(characterCount(line) - 1) - 2;
        if (room > 0 && !state.status.empty())
            line += "  " + board::cutUtf8(state.status, size_t(room));
        line += "\x1b[K\n";
        block += line;
    }
    std::fputs(block.c_str(), mOut);
    std::fflush(mOut);
    mDrawn = true;
}

} // namespace pellixctl
