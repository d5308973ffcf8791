// The update package: opened from a file holding the input, every query the updater and
// pellixctl make, and every image stream read to its end, directly and through the read-ahead
// reader of the update worker, which must agree.
//
// The input is the package's plain bytes: the harness scrambles them with the key of their
// size before writing the file, so that the fuzzer works on the structures themselves.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "package/PackageFormat.h"
#include "package/cPellixPkg.h"
#include "package/cQStreamReader.h"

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

// What reading a stream to its end gave: the chunks, and how it ended (EndOfStream or the error).
struct Reading {
    std::vector<QByteArray> chunks;
    packageResult_t ended;
    bool operator==(const Reading&) const = default;
};

template <class Reader> Reading readToEnd(Reader& reader)
{
    Reading reading;
    QByteArray chunk;
    while ((reading.ended = reader.ReadData(chunk)))
        reading.chunks.push_back(chunk);
    return reading;
}

// Reads a stream to its end directly, then again from its start through the read-ahead reader
// the update worker uses: both must give the same chunks and end the same way, and an end may
// only be reported for chunks that add up to what the header announces.
void readBothWays(cQCompressedStream& stream)
{
    const Reading direct = readToEnd(stream);
    unsigned long long delivered = 0;
    for (const QByteArray& chunk : direct.chunks)
        delivered += uint64_t(chunk.size());
    if (direct.ended.error == packageError_t::EndOfStream && delivered != stream.GetSize())
        std::abort();
    if (!stream.Rewind())
        return;
    cQStreamReader reader(stream, 2, 3);
    if (!(readToEnd(reader) == direct))
        std::abort(); // the read-ahead reader must keep the stream's contract exactly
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
        // Exercised: found or not, both are right answers.
        (void)package.GetAttribute(name, text);
        (void)package.GetAttribute(name, number);
    }
    for (const char* tag : {"LinuxKernel", "RootFS", "LogOn", "ConfLog", ""}) {
        package.GetFileVersion(tag);
        package.GetFileFlags(tag);
        cQCompressedStream stream;
        if (package.OpenFileStream(tag, stream))
            readBothWays(stream);
    }

    // pellixctl's inspect, verify and extract walk every image and attribute.
    package.GetAttributes();
    // The release notes, as inspect, list and update show them: never more than the writer makes.
    const auto notes = package.GetReleaseNotes();
    if (notes.size() > size_t(ReleaseNotes::kMaxNotes))
        std::abort();
    for (const auto& note : notes) {
        if (note.text.isEmpty() || note.text.toUtf8().size() > ReleaseNotes::kMaxNoteBytes)
            std::abort();
    }
    package.GetReleaseNotesFor({QStringLiteral("de-DE"), QStringLiteral("fr")});
    package.GetTableOfContentsOffset();
    package.GetTableOfContentsLength();
    package.ComputeCryptKey();
    const auto images = package.GetImages();
    for (size_t i = 0; i < images.size(); ++i) {
        cQCompressedStream stream;
        if (package.OpenImageStream(i, stream))
            readBothWays(stream);
    }
    (void)package.Close(true); // closing a package open for reading cannot fail
    return 0;
}
