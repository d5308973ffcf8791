#include "pellixctl/package_messages.h"

#include "package/cQCompressedStream.h"

namespace pellixctl {

std::string describePackageError(packageError_t error)
{
    switch (error) {
    case packageError_t::None: return "no error";
    case packageError_t::FileOpenFailed: return "the file cannot be opened (missing, unreadable or a folder)";
    case packageError_t::HeaderShort: return "the file is shorter than the 16-byte package header";
    case packageError_t::MagicMismatch:
        return "the package header does not start with \"PPKG\": not an update package, or its length has "
               "changed (the scrambling key is derived from the file's length)";
    case packageError_t::TocNotAtEnd:
        return "the table of contents does not end exactly at the end of the file: bytes were added or removed";
    case packageError_t::TocOverlapsHeader: return "the table of contents would start inside the package header";
    case packageError_t::TocReadFailed: return "the table of contents cannot be read in full";
    case packageError_t::TocNotXml: return "the table of contents is not well-formed XML";
    case packageError_t::DoctypeMismatch:
        return "the table of contents lacks the document type declaration \"PellixPackage\"";
    case packageError_t::RootMissing: return "the table of contents has no \"PellixPackage\" root element";
    case packageError_t::NotOpen: return "no package is open";
    case packageError_t::TagNotFound: return "no image carries this tag (tags are case-sensitive)";
    case packageError_t::NoOffsetOrSize: return "the image's entry lacks its \"offset\" or \"size\"";
    case packageError_t::StreamOutsideLayout:
        return "the image's stream does not lie between the package header and the table of contents";
    case packageError_t::DeviceUnusable: return "the file is not open for this access";
    case packageError_t::OffsetBeyondDevice: return "the stream would start beyond the end of the file";
    case packageError_t::SeekFailed: return "positioning in the file failed";
    case packageError_t::StreamHeaderShort: return "the 24-byte stream header is cut short";
    case packageError_t::StreamMagicMismatch: return "the stream header does not start with \"QCST\"";
    case packageError_t::StoredLengthTooLong:
        return "the stream header's stored length runs past the table of contents";
    case packageError_t::ChunkHeaderPastEnd:
        return "the chunk header would run past the stream's stored length (more chunks counted than stored)";
    case packageError_t::ChunkHeaderShort: return "the 12-byte chunk header is cut short";
    case packageError_t::ChunkOutOfSequence: return "the chunk header carries the wrong chunk number";
    case packageError_t::ChunkDataPastEnd: return "the chunk's data runs past the end of the stream or the file";
    case packageError_t::ChunkSizeImplausible:
        return "the chunk header claims an uncompressed size its data cannot decompress to";
    case packageError_t::ChunkDataShort: return "the chunk's data is cut short";
    case packageError_t::ChunkDataCorrupt: return "the chunk's data does not decompress (damaged zlib data)";
    case packageError_t::ChunkSizeMismatch:
        return "the chunk decompresses to another length than its header says";
    case packageError_t::StreamInconsistent:
        return "the stream header's stored length or total size does not match its chunks";
    case packageError_t::WriteFailed: return "writing the package failed (disk full or not writable?)";
    case packageError_t::CompressFailed: return "compressing a chunk failed";
    case packageError_t::TooLarge: return "too large for the package format";
    case packageError_t::SourceOpenFailed: return "the image file cannot be opened";
    case packageError_t::SourceSizeUnknown: return "the image file's size cannot be read";
    case packageError_t::SourceReadFailed: return "reading the image file failed (did it change while being packed?)";
    case packageError_t::InvalidText: return "the text holds control characters XML cannot carry";
    case packageError_t::InvalidName: return "the name must be ASCII letters, digits and . _ : -";
    case packageError_t::TocUnreadable: return "the table of contents would not read back";
    case packageError_t::ScrambleFailed: return "scrambling the finished package failed";
    case packageError_t::OutOfMemory: return "not enough memory";
    case packageError_t::EndOfStream: return "the end of the stream";
    case packageError_t::NoSuchChunk: return "the stream has no chunk of that number";
    }
    return "unknown error " + std::to_string(int(error));
}

std::string describeStreamPosition(const cQCompressedStream& stream, packageError_t error)
{
    switch (error) {
    case packageError_t::ChunkHeaderPastEnd:
    case packageError_t::ChunkHeaderShort:
    case packageError_t::ChunkOutOfSequence:
    case packageError_t::ChunkDataPastEnd:
    case packageError_t::ChunkSizeImplausible:
    case packageError_t::ChunkDataShort:
    case packageError_t::ChunkDataCorrupt:
    case packageError_t::ChunkSizeMismatch:
    case packageError_t::OutOfMemory:
    case packageError_t::SeekFailed:
        return "chunk " + std::to_string(int64_t(stream.GetNextChunkIndex()) + 1) + " of "
               + std::to_string(stream.GetChunkCount()) + " (index " + std::to_string(stream.GetNextChunkIndex())
               + ", at file offset " + std::to_string(stream.GetCurrentOffset()) + ")";
    default:
        return "stream at file offset " + std::to_string(stream.GetStartOffset());
    }
}

} // namespace pellixctl
