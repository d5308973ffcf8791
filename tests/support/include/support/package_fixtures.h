#pragma once

// Small fixtures for the package tests: byte makers, a hand-built package layout that tests
// damage at will, and stream helpers.

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include "package/PackageFormat.h"
#include "package/cQCompressedStream.h"

inline std::span<const uint8_t> bytesOf(const QByteArray& data)
{
    return std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
}

// Bytes that do not compress.
inline QByteArray randomBytes(qsizetype n, uint32_t seed = 1)
{
    std::mt19937 generator(seed);
    QByteArray bytes(n, '\0');
    for (char& c : bytes)
        c = char(generator());
    return bytes;
}

// Bytes that compress well.
inline QByteArray textBytes(qsizetype n)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < n; ++line)
        bytes += "line " + QByteArray::number(line) + " of a firmware image that compresses\n";
    bytes.truncate(n);
    return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A package file's bytes as stored, turned plain, or plain bytes turned into stored ones: the
// key depends only on the length, and scrambling is its own inverse.
inline QByteArray toggleScrambling(QByteArray bytes)
{
    PackageFormat::scramble(std::span(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size())), 0,
                            PackageFormat::cryptKey(uint64_t(bytes.size())));
    return bytes;
}

// A stream holding the given chunks, as the stream writer makes it at offset 0.
inline QByteArray makeStream(const std::vector<QByteArray>& chunks, bool finalise = true)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    cQCompressedStream stream;
    EXPECT_TRUE(stream.CreateStream(buffer, 0));
    for (const QByteArray& chunk : chunks)
        EXPECT_TRUE(stream.WriteData(chunk));
    EXPECT_TRUE(stream.CloseStream(!finalise));
    buffer.close();
    return bytes;
}

// A table of contents with the given child elements.
inline QByteArray tocWith(const QByteArray& children, const QByteArray& doctype = "<!DOCTYPE PellixPackage>\n",
                          const QByteArray& root = "PellixPackage")
{
    return doctype + "<" + root + ">\n" + children + "</" + root + ">\n";
}

// A package laid out by hand: header, streams, table of contents. Tests set what they need
// and damage the rest on purpose.
struct PackageBuilder {
    QByteArray magic = "PPKG";
    QByteArray body;
    QByteArray toc;
    std::optional<uint32_t> tocLength;
    std::optional<uint64_t> tocOffset;

    // Appends a stream; returns its file offset.
    uint64_t addStream(const QByteArray& stream)
    {
        const uint64_t offset = PackageFormat::kPackageHeaderSize + uint64_t(body.size());
        body += stream;
        return offset;
    }

    QByteArray plain() const
    {
        QByteArray header(PackageFormat::kPackageHeaderSize, '\0');
        const uint64_t offset = tocOffset.value_or(PackageFormat::kPackageHeaderSize + uint64_t(body.size()));
        const uint32_t length = tocLength.value_or(uint32_t(toc.size()));
        for (int i = 0; i < 4; ++i)
            header[i] = magic[i];
        for (int i = 0; i < 4; ++i)
            header[4 + i] = char(length >> (24 - 8 * i));
        for (int i = 0; i < 8; ++i)
            header[8 + i] = char(offset >> (56 - 8 * i));
        return header + body + toc;
    }

    QByteArray stored() const { return toggleScrambling(plain()); }
};

// Reads a whole stream; true when it ended cleanly.
inline bool readWhole(cQCompressedStream& stream, QByteArray& out)
{
    out.clear();
    QByteArray chunk;
    packageResult_t read;
    while ((read = stream.ReadData(chunk)))
        out += chunk;
    return read.error == packageError_t::EndOfStream;
}
