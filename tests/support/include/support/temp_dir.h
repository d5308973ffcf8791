#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder in the temporary directory ($TMPDIR, or /tmp), removed with its content when
// the test ends. path() is empty when it could not be made.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// A file in the temporary directory holding `contents`, removed when the test ends.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& contents = {});
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return mPath; }
    // What the file holds now.
    std::vector<uint8_t> contents() const;

private:
    std::string mPath;
};

// The whole content of the file at `path`, byte for byte; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// Replaces the content of the file at `path` with `bytes`, creating it; a file that cannot be
// written fails the running test where it happens.
void writeWholeFile(const std::string& path, const std::string& bytes);
