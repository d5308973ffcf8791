/*
 * Creates a uniquely named file on disk, fills it with the given bytes and deletes it in the
 * destructor; copying is disabled so that one object owns the path. A helper makes seeded byte
 * patterns to compare or store.
 */
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// A file in the temporary directory, removed when the test ends.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& contents = {})
    {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/pellix-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        // mkstemp replaces the X's in place, so it needs a writable buffer that ends in a zero.
        name.push_back('\0');
        int fd = mkstemp(name.data());
        // Only the name is kept; the stream below opens the file again by path.
        if (fd >= 0)
            ::close(fd);
        mPath = name.data();
        std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(contents.data()), std::streamsize(contents.size()));
    }
    ~TempFile() { ::unlink(mPath.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return mPath; }

    std::vector<uint8_t> contents() const
    {
        std::ifstream in(mPath, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string mPath;
};

inline std::vector<uint8_t> patternBytes(size_t n, uint8_t seed = 1)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 31 + seed);
    return v;
}
