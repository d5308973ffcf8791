/*
 * Creates uniquely named temporary folders and files that are removed by their destructors, and
 * reads and writes whole files as bytes. Both constructors take their name pattern from
 * temporaryPattern and let the system fill in the unique part. A TempDir that could not be created
 * keeps an empty path, which callers can check and the destructor respects.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// A name pattern for mkdtemp / mkstemp in the temporary directory.
std::vector<char> temporaryPattern()
{
    const char* dir = std::getenv("TMPDIR");
    const std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/pellix-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp and mkstemp overwrite the X's in place, so they need a writable, null-terminated
    // buffer.
    name.push_back('\0');
    return name;
}

} // namespace

TempDir::TempDir()
{
    std::vector<char> name = temporaryPattern();
    if (::mkdtemp(name.data()))
        mPath = name.data();
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!mPath.empty())
        std::filesystem::remove_all(mPath, ignored);
}

TempFile::TempFile(const std::vector<uint8_t>& contents)
{
    std::vector<char> name = temporaryPattern();
    const int fd = ::mkstemp(name.data());
    if (fd >= 0)
        ::close(fd);
    mPath = name.data();
    std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()), std::streamsize(contents.size()));
}

TempFile::~TempFile()
{
    ::unlink(mPath.c_str());
}

std::vector<uint8_t> TempFile::contents() const
{
    const std::string bytes = readWholeFile(mPath);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a write that fails only then is still seen by the check
    // below.
    out.close();
    if (!out)
        ADD_FAILURE() << "could not write " << path;
}
