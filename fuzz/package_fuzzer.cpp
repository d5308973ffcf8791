// The update package: opened from a file holding the input, every query the updater and
// pellixctl make, and every image stream read to its end, twice (the second time after a
// rewind, as the update worker's check and copy do).
//
// The input is the package's plain bytes: the harness scrambles them with the key of their
// size before writing the file, so that the fuzzer works on the structures themselves.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QString>

#include "PackageFormat.h"
#include "cPellixPkg.h"

namespace {

// One in-memory file for the whole run, reached by its /proc path like any other file.
int packageFile()
{
    static const int fd = memfd_create("pellix-fuzz-package", MFD_CLOEXEC);
    return fd;
}

bool writeScrambled(const uint8_t* data, size_t size, std::string& path)
{
    const int fd = packageFile();
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return false;
    std::vector<uint8_t> bytes(data, data + size);
    PackageFormat::scramble(bytes, 0, PackageFormat::cryptKey(size));
    if (!bytes.empty() && pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        return false;
    path = "/proc/self/fd/" + std::to_string(fd);
    return true;
}

// Reads a stream to its end; the chunks must add up to at most what the header announces
// before the stream may report its end.
void readToEnd(cQCompressedStream& stream)
{
    for (int pass = 0; pass < 2; ++pass) {
        unsigned long long delivered = 0;
        QByteArray chunk;
        bool end = false;
        while (stream.ReadData(chunk, &end))
            delivered += uint64_t(chunk.size());
        if (end && delivered != stream.GetSize())
            std::abort(); // an end was reported for a stream that disagrees with its header
        if (!stream.Rewind())
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path;
    if (!writeScrambled(data, size, path))
        return 0;

    cPellixPkg package;
    if (!package.Open(path.c_str())) {
        if (package.IsOpen() || package.GetVersion() != 255)
            std::abort(); // a refused package answers as no package
        return 0;
    }

    // The window's and the workers' questions.
    package.GetVersion();
    package.GetFlags();
    QString text;
    int number = 0;
    for (const char* name : {"OEMPkgTitle", "ResetUntilVersion", ""}) {
        package.GetAttribute(name, text);
        package.GetAttribute(name, number);
    }
    for (const char* tag : {"LinuxKernel", "RootFS", "LogOn", "ConfLog", ""}) {
        package.GetFileVersion(tag);
        package.GetFileFlags(tag);
        cQCompressedStream stream;
        if (package.OpenFileStream(tag, stream))
            readToEnd(stream);
    }

    // pellixctl's inspect, verify and extract walk every image and attribute.
    package.GetAttributes();
    package.GetTableOfContentsOffset();
    package.GetTableOfContentsLength();
    package.ComputeCryptKey();
    const auto images = package.GetImages();
    for (size_t i = 0; i < images.size(); ++i) {
        cQCompressedStream stream;
        if (package.OpenImageStream(i, stream))
            readToEnd(stream);
    }
    package.Close(true);
    return 0;
}
