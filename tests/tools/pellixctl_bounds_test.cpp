// What a hostile package can make pellixctl spend: decompression bombs through package verify and
// update, run as a child under an address-space limit and a deadline, so that a regression fails
// here instead of taking the machine down. The bombs are made here, small on disk and huge once
// inflated: the same chunk of compressed zeros stored again and again.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QTemporaryDir>
#include <zlib.h>

#include "package/PackageFormat.h"
#include "support/package_fixtures.h"
#include "support/processes.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve terabytes of address space and double what is resident.
constexpr bool kMeasurable = false;
#else
constexpr bool kMeasurable = true;
#endif

constexpr uint64_t kMiB = uint64_t(1) << 20;
// What the whole pellixctl process may be resident with, whatever the package declares.
constexpr uint64_t kMemoryBudget = 48 * kMiB;
// Room for the libraries, every worker thread's stack and the heap; far below what a reader
// that believes the chunks' declared sizes asks for.
constexpr rlim_t kAddressSpace = rlim_t(1) << 30;
constexpr auto kDeadline = std::chrono::seconds(30);

// One chunk's data as the format stores it: the 4-byte length, then zlib's stream of `size`
// zero bytes at level 9 (a ratio of about 1030 to 1), made a mebibyte at a time.
QByteArray zeroChunk(uint64_t size)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 9), Z_OK);
    const std::vector<unsigned char> zeros(kMiB, 0);
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(size >> (24 - 8 * i));
    std::vector<unsigned char> buffer(256 * 1024);
    uint64_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const uint64_t n = std::min<uint64_t>(left, zeros.size());
        zs.next_in = const_cast<unsigned char*>(zeros.data());
        zs.avail_in = uInt(n);
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = buffer.data();
            zs.avail_out = uInt(buffer.size());
            deflate(&zs, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}

void putBE(QByteArray& bytes, int at, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char(value >> (8 * (width - 1 - i)));
}

// A package whose "LinuxKernel" is `chunks` chunks of `chunkSize` zeros each, its stream header
// and its entry agreeing with them: nothing about it is damaged but its size, unless
// `damagedChunk` names a chunk whose data is damaged (what a check that decodes it reports).
QByteArray bombPackage(uint64_t chunkSize, int chunks, int damagedChunk = -1)
{
    const QByteArray data = zeroChunk(chunkSize);
    EXPECT_LE(chunkSize, PackageFormat::maxUncompressedSize(uint64_t(data.size())))
        << "the bomb must stay inside the plausibility bound";
    const uint64_t perChunk = PackageFormat::kChunkHeaderSize + uint64_t(data.size());
    QByteArray stream(PackageFormat::kStreamHeaderSize, '\0');
    stream.reserve(qsizetype(PackageFormat::kStreamHeaderSize + perChunk * uint64_t(chunks)));
    stream.replace(0, 4, "QCST");
    putBE(stream, 4, uint64_t(chunks), 4);
    putBE(stream, 8, PackageFormat::kStreamHeaderSize + perChunk * uint64_t(chunks), 8);
    putBE(stream, 16, chunkSize * uint64_t(chunks), 8);
    for (int i = 0; i < chunks; ++i) {
        QByteArray header(PackageFormat::kChunkHeaderSize, '\0');
        putBE(header, 0, uint64_t(i), 4);
        putBE(header, 4, uint64_t(data.size()), 4);
        putBE(header, 8, chunkSize, 4);
        stream += header;
        stream += data;
        if (i == damagedChunk)
            stream[stream.size() - 2] = char(stream[stream.size() - 2] ^ 0x55); // the Adler-32
    }
    PackageBuilder builder;
    const uint64_t offset = builder.addStream(stream);
    builder.toc = tocWith("<Version value=\"18\" flags=\"0\"/>\n<SourceFile tag=\"LinuxKernel\" name=\"vmlinux\" offset=\""
                          + QByteArray::number(qulonglong(offset)) + "\" size=\""
                          + QByteArray::number(qulonglong(chunkSize * uint64_t(chunks)))
                          + "\" version=\"18\" flags=\"0\"/>\n");
    return builder.stored();
}

struct BoundedRun {
    int status = -1; // exit status; -1 when killed or not exited
    std::string out;
    std::string err;
    uint64_t peakResident = 0; // bytes
    std::chrono::milliseconds took{0};
};

std::string slurp(const std::string& path)
{
    return readFile(QString::fromStdString(path)).toStdString();
}

// Runs pellixctl with `args` under the address-space limit (where it can be measured) and the
// deadline, its output caught in files of `dir`; its peak resident memory from the kernel.
BoundedRun runBounded(const std::string& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{PELLIXCTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const std::string outPath = dir + "/bounded.out";
    const std::string errPath = dir + "/bounded.err";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        if (kMeasurable) {
            const struct rlimit limit{kAddressSpace, kAddressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(127);
        }
        ::execve(pointers[0], pointers.data(), environ);
        ::_exit(127);
    }
    BoundedRun run;
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << errno;
        return run;
    }
    int status = 0;
    struct rusage usage{};
    for (;;) {
        const pid_t ended = ::wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (std::chrono::steady_clock::now() - start > kDeadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            ADD_FAILURE() << "pellixctl did not end within " << kDeadline.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakResident = uint64_t(usage.ru_maxrss) * 1024;
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    return run;
}

class PellixctlBounds : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::string arg(const QString& name) const { return QFile::encodeName(dir.filePath(name)).toStdString(); }
    std::string file(const QString& name, const QByteArray& contents)
    {
        EXPECT_TRUE(writeFile(dir.filePath(name), contents));
        return arg(name);
    }
    BoundedRun run(const std::vector<std::string>& args) { return runBounded(QFile::encodeName(dir.path()).toStdString(), args); }
    std::string disk()
    {
        const std::string image = arg(QStringLiteral("disk.img"));
        const RunResult made = runPellixctl(QFile::encodeName(dir.path()).toStdString(),
                                            {"image", "create", image, "--version", "1.1"});
        EXPECT_EQ(made.status, 0) << made.err;
        return image;
    }
};

struct BombCase {
    const char* name;
    uint64_t chunkSize;
    int chunks;
    // What every command must say; empty: nothing about the package is refused.
    const char* reason;
};

// Chunks of 64 MiB from 64 KiB each: a reader keeping a few in flight at their declared sizes
// needs gigabytes. Chunks of 4 MiB are allowed, but many of them must not add up in memory.
const BombCase kBombs[] = {
    {"64 MiB chunks", 64 * kMiB, 32, "more than 4 MiB"},
    {"4 MiB chunks", 4 * kMiB, 64, nullptr},
};

TEST_F(PellixctlBounds, VerifyOfABombStaysWithinTheMemoryBudget)
{
    for (const BombCase& c : kBombs) {
        SCOPED_TRACE(c.name);
        const std::string package = file(QStringLiteral("bomb.cab"), bombPackage(c.chunkSize, c.chunks));
        const BoundedRun r = run({"package", "verify", package});
        if (c.reason) {
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
        }
        if (kMeasurable) {
            EXPECT_LE(r.peakResident, kMemoryBudget) << "peak resident " << r.peakResident / kMiB << " MiB";
        }
    }
}

TEST_F(PellixctlBounds, UpdateWithABombIsRefusedBeforeItIsDecodedWithinTheMemoryBudget)
{
    const std::string image = disk();
    // Chunks too large, refused at the first; chunks of 64 MiB announcing more than 1 GiB, and
    // chunks a reader takes announcing as much, for a 4 MiB kernel partition: refused for their
    // size, before a chunk is decoded.
    // The large ones have a damaged chunk: a check that decoded them before holding their size
    // against the partition would report the damage instead.
    const struct {
        BombCase bomb;
        const char* cause;
        int damagedChunk = -1;
    } cases[] = {
        {{"64 MiB chunks, 512 MiB in all", 64 * kMiB, 8, "more than 4 MiB"}, "image-damaged"},
        {{"64 MiB chunks, 2 GiB in all", 64 * kMiB, 32, nullptr}, "image-too-large", 1},
        {{"1.2 GiB of 4 MiB chunks", 4 * kMiB, 300, nullptr}, "image-too-large", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bomb.name);
        const std::string package = file(QStringLiteral("bomb.cab"), bombPackage(c.bomb.chunkSize, c.bomb.chunks, c.damagedChunk));
        const BoundedRun r = run({"--image", image, "--json", "update", "--package", package, "--yes"});
        EXPECT_NE(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(std::string("\"cause\":\"") + c.cause + "\""), std::string::npos) << r.out << r.err;
        if (c.bomb.reason) {
            EXPECT_NE(r.out.find(c.bomb.reason), std::string::npos) << r.out;
        }
        // Refused at once: not after decoding gigabytes.
        EXPECT_LT(r.took, std::chrono::seconds(5));
        if (kMeasurable) {
            EXPECT_LE(r.peakResident, kMemoryBudget) << "peak resident " << r.peakResident / kMiB << " MiB";
        }
    }
}

} // namespace
