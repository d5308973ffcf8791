// The compressed stream on its own, over a memory device holding the input: opened with and
// without a bound, read to its end, rewound and read again.
//
// Input: the first byte chooses the bound (0: none; otherwise the input's length minus that
// byte's value), the rest is the device.
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>

#include "package/PackageFormat.h"
#include "package/cQCompressedStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned long long bound = data[0] == 0 || data[0] >= size ? 0 : size - data[0];
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);

    cQCompressedStream stream;
    if (!stream.InitializeStream(device, 0, bound))
        return 0;
    for (int pass = 0; pass < 2; ++pass) {
        unsigned long long delivered = 0;
        QByteArray chunk;
        packageResult_t read;
        while ((read = stream.ReadData(chunk))) {
            delivered += uint64_t(chunk.size());
            if (uint64_t(chunk.size()) > PackageFormat::maxUncompressedSize(uint64_t(bytes.size())))
                std::abort(); // more than the device could have held compressed
        }
        if (read.error == packageError_t::EndOfStream && delivered != stream.GetSize())
            std::abort();
        if (!stream.Rewind())
            std::abort(); // a stream open for reading can always go back to its start
    }
    (void)stream.CloseStream(true); // abandoning cannot fail
    return 0;
}
