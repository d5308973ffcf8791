#include "pellixctl/package_messages.h"

#include "package/cQCompressedStream.h"

namespace pellixctl {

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
