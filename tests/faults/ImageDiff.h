#pragma once

// Which bytes of a disk image file differ from another. Factory images are sparse: only the
// extents that hold data in either file are read, so comparing two 64 MiB disks costs a few
// kilobytes of reading.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

struct ByteRange {
    uint64_t first = 0;
    uint64_t end = 0; // exclusive
    bool operator==(const ByteRange&) const = default;
};

namespace imagediff {

// The data extents of an open file, in order; the whole file when holes cannot be told.
inline std::vector<ByteRange> dataExtents(int fd, uint64_t size)
{
    std::vector<ByteRange> extents;
    off_t at = 0;
    while (uint64_t(at) < size) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            break; // only a hole is left (or SEEK_DATA is unknown: handled below)
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            hole = off_t(size);
        extents.push_back({uint64_t(data), uint64_t(hole)});
        at = hole;
    }
    if (extents.empty() && size > 0 && ::lseek(fd, 0, SEEK_DATA) < 0 && errno != ENXIO)
        extents.push_back({0, size});
    return extents;
}

inline std::vector<ByteRange> unite(std::vector<ByteRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
    std::vector<ByteRange> merged;
    for (const ByteRange& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

} // namespace imagediff

// The byte ranges in which the two files differ, adjacent bytes joined; a size difference
// counts as a difference over the longer file's tail. `ok` is false when a file cannot be read.
inline std::vector<ByteRange> imageDifferences(const std::string& a, const std::string& b, bool& ok)
{
    std::vector<ByteRange> differences;
    ok = false;
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat sa {}, sb {};
    if (fa >= 0 && fb >= 0 && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0) {
        const uint64_t size = uint64_t(std::min(sa.st_size, sb.st_size));
        std::vector<ByteRange> extents = imagediff::dataExtents(fa, uint64_t(sa.st_size));
        const std::vector<ByteRange> more = imagediff::dataExtents(fb, uint64_t(sb.st_size));
        extents.insert(extents.end(), more.begin(), more.end());
        std::vector<char> bufA(1 << 16), bufB(1 << 16);
        ok = true;
        for (const ByteRange& extent : imagediff::unite(extents)) {
            for (uint64_t pos = extent.first; pos < std::min(extent.end, size) && ok;) {
                const size_t n = size_t(std::min<uint64_t>(bufA.size(), std::min(extent.end, size) - pos));
                if (::pread(fa, bufA.data(), n, off_t(pos)) != ssize_t(n) || ::pread(fb, bufB.data(), n, off_t(pos)) != ssize_t(n)) {
                    ok = false;
                    break;
                }
                for (size_t i = 0; i < n; ++i) {
                    if (bufA[i] == bufB[i])
                        continue;
                    const uint64_t at = pos + i;
                    if (!differences.empty() && differences.back().end == at)
                        differences.back().end = at + 1;
                    else
                        differences.push_back({at, at + 1});
                }
                pos += n;
            }
        }
        if (sa.st_size != sb.st_size)
            differences.push_back({size, uint64_t(std::max(sa.st_size, sb.st_size))});
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return differences;
}

// True when every range lies inside one of `allowed`.
inline bool within(const std::vector<ByteRange>& ranges, const std::vector<ByteRange>& allowed)
{
    const std::vector<ByteRange> room = imagediff::unite(allowed);
    for (const ByteRange& r : ranges) {
        const bool inside = std::any_of(room.begin(), room.end(),
                                        [&](const ByteRange& a) { return a.first <= r.first && r.end <= a.end; });
        if (!inside)
            return false;
    }
    return true;
}

inline std::string describe(const std::vector<ByteRange>& ranges)
{
    std::string text;
    for (const ByteRange& r : ranges)
        text += "[" + std::to_string(r.first) + ", " + std::to_string(r.end) + ") ";
    return text.empty() ? "none" : text;
}

// Makes `to` a copy of the image file `from`, holes kept, without syncing: a fresh disk for
// each run costs a few kilobytes of writing.
inline bool copyImage(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    ::unlink(to.c_str());
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    struct stat st {};
    bool ok = in >= 0 && out >= 0 && ::fstat(in, &st) == 0 && ::ftruncate(out, st.st_size) == 0;
    std::vector<char> buffer(1 << 16);
    if (ok) {
        for (const ByteRange& extent : imagediff::dataExtents(in, uint64_t(st.st_size))) {
            for (uint64_t pos = extent.first; pos < extent.end && ok;) {
                const size_t n = size_t(std::min<uint64_t>(buffer.size(), extent.end - pos));
                ok = ::pread(in, buffer.data(), n, off_t(pos)) == ssize_t(n)
                     && ::pwrite(out, buffer.data(), n, off_t(pos)) == ssize_t(n);
                pos += n;
            }
        }
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}
