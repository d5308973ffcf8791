#pragma once

// How pellixctl speaks, for every command alike: a failure as one line on standard error, texts
// from a disk or a file made safe to print, JSON as it prints it, and files it writes.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pellixctl {

// What went wrong, as one line on standard error: "pellixctl: TEXT".
void report(const std::string& text);

// `text` safe for the terminal: in a UTF-8 locale, well-formed characters as they are and only
// controls, bidirectional overrides and malformed bytes written as \xNN; in any other locale
// every byte outside printable ASCII; the backslash as "\\" in both.
std::string printable(const std::string& text);

// `text` made printable and set in double quotes, for naming a value inside a sentence.
std::string inQuotes(std::string_view text);

// Dumped JSON with the characters a terminal may obey that JSON leaves as they are (DEL, the C1
// controls U+0080 to U+009F, the bidirectional overrides and isolates) written as \u escapes:
// they can only stand inside strings, so the document means the same.
std::string terminalSafeJson(const std::string& dumped);

// A JSON document as pellixctl prints it, indented by two spaces, or on one line: bytes that
// are not UTF-8 are replaced (not fatal), controls are escaped.
template <class Json>
std::string jsonText(const Json& value)
{
    return terminalSafeJson(value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}
template <class Json>
std::string jsonLine(const Json& value)
{
    return terminalSafeJson(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// A file written beside its destination under a temporary name and renamed over the
// destination only once complete, so that a failed or interrupted command never leaves a
// half-written file under the destination's name nor destroys what was there before.
class OutputFile {
public:
    OutputFile() = default;
    // Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file in the destination's folder. False with a reason (the
    // destination is a folder, the folder is missing or not writable).
    bool begin(const std::string& destination, std::string& why);
    const std::string& tempPath() const { return mTemp; }
    // The open descriptor of the temporary file, until the commit. Whatever writes the file
    // writes through it: the temporary's name is never opened again.
    int descriptor() const { return mFd; }
    // Writes all of `data`; false with a reason.
    bool write(const char* data, size_t size, std::string& why);
    // Gives the file `mode` less the umask (on its descriptor), flushes it to disk, closes it
    // and renames it onto the destination (a symbolic link there is replaced, never followed);
    // without `replace` an existing destination is kept and the commit fails. False with a
    // reason; the temporary file is then removed.
    bool commit(std::string& why, bool replace = true, unsigned mode = 0666);

private:
    void closeDescriptor();

    std::string mDestination;
    std::string mTemp;
    int mFd = -1;
    bool mCommitted = false;
};

} // namespace pellixctl
