#pragma once

#include "sdk/result.h"

// Why a package or stream operation failed. The library reports these codes and never words:
// the tools and the window each say them in their own language.
enum class packageError_t : int {
    None = 0,

    // Opening a package file
    FileOpenFailed,      // the file cannot be opened (missing, unreadable, a directory)
    HeaderShort,         // fewer than 16 bytes: no package header
    MagicMismatch,       // the header's magic is not this package kind's
    TocNotAtEnd,         // table-of-contents offset + length is not the file size
    TocOverlapsHeader,   // the table of contents starts inside the 16-byte header
    TocReadFailed,       // the table of contents cannot be read in full (or not allocated)
    TocNotXml,           // the table of contents does not parse as XML
    DoctypeMismatch,     // no document type declaration, or one with another name
    RootMissing,         // no root element of the package's root name

    // Finding an image in the table of contents
    NotOpen,             // no package (or stream) open in the mode the call needs
    TagNotFound,         // no SourceFile element carries this tag
    NoOffsetOrSize,      // the SourceFile element lacks "offset" or "size"
    StreamOutsideLayout, // the stream does not lie after the header and before the table of contents

    // Reading a compressed stream
    DeviceUnusable,      // the device is not open, readable or writable as needed
    OffsetBeyondDevice,  // the start offset lies beyond the device's end
    SeekFailed,          // positioning the device failed
    StreamHeaderShort,   // the 24-byte stream header cannot be read in full
    StreamMagicMismatch, // the stream header does not start with "QCST"
    StoredLengthTooLong, // the header's stored length passes the caller's bound
    ChunkHeaderPastEnd,  // the next chunk header would not end before the stream's end
    ChunkHeaderShort,    // the 12-byte chunk header cannot be read in full
    ChunkOutOfSequence,  // the chunk header carries another index than the next one
    ChunkDataPastEnd,    // the chunk's data would run past the stream's end or the device's end
    ChunkSizeImplausible,// the uncompressed size cannot come from that much compressed data
    ChunkDataShort,      // the chunk's data cannot be read in full
    ChunkDataCorrupt,    // the chunk's data does not decompress
    ChunkSizeMismatch,   // the chunk decompresses to another length than its header says
    StreamInconsistent,  // after the last chunk, the stream header's length or total disagree

    // Writing
    WriteFailed,         // a write, a seek or the file's final flush failed
    CompressFailed,      // a chunk could not be compressed
    TooLarge,            // a chunk, a chunk count or the table of contents passes its field
    SourceOpenFailed,    // the source file cannot be opened
    SourceSizeUnknown,   // the source device does not report its size
    SourceReadFailed,    // the source device delivered fewer bytes than asked for
    InvalidText,         // a tag, name or value holds characters XML cannot carry
    InvalidName,         // an attribute name that does not make an XML element name
    TocUnreadable,       // the written table of contents would not read back
    ScrambleFailed,      // scrambling the finished file failed part-way

    OutOfMemory,         // a buffer of a size the file justifies could not be allocated

    // Reading a compressed stream, continued (appended so that the codes above keep their numbers)
    EndOfStream,         // every chunk has been read and the header accounts for them: no more data
    NoSuchChunk,         // a chunk index at or past the stream's chunk count

    // Bounds on what a package may make a reader hold (appended, as above)
    ChunkTooLarge,       // a chunk holds or decompresses to more than PackageFormat::kMaxChunkSize
    TocTooLarge,         // the table of contents is longer than PackageFormat::kMaxTocLength
    TocTooDeep,          // its elements nest deeper than PackageFormat::kMaxTocDepth
    TocTooManyElements,  // more nodes than PackageFormat::kMaxTocElements, or attributes in one element than kMaxTocAttributes
    TocValueTooLong,     // a name, an attribute value or a text passes PackageFormat::kMaxTocValueLength
};

// The result of every fallible operation of the package library: None when it worked,
// otherwise why not.
using packageResult_t = VarnoSDK::Result<packageError_t>;
