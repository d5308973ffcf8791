/*
 * Puts into words where in a package stream an error arose, for messages about that error. The
 * error code picks the wording: errors met while going through the chunks are placed by chunk
 * number and file offset, the rest by the offset at which the stream starts.
 */
#include "pellixctl/package_messages.h"

#include "package/cQCompressedStream.h"
#include "pellixctl/words.h"

namespace pellixctl {

std::string describeStreamPosition(const cQCompressedStream& stream, packageError_t error, bool english)
{
    static const char* const chunk = QT_TRANSLATE_NOOP("Words", "chunk %1 of %2 (index %3, at file offset %4)");
    static const char* const whole = QT_TRANSLATE_NOOP("Words", "stream at file offset %1");
    // The lookup context must stay "Words", as in the two marks above, or the translations are not
    // found.
    const auto words = [english](const char* text) {
        return english ? QString::fromUtf8(text) : QCoreApplication::translate("Words", text);
    };
    switch (error) {
    case packageError_t::ChunkHeaderPastEnd:
    case packageError_t::ChunkHeaderShort:
    case packageError_t::ChunkOutOfSequence:
    case packageError_t::ChunkDataPastEnd:
    case packageError_t::ChunkSizeImplausible:
    case packageError_t::ChunkTooLarge:
    case packageError_t::ChunkDataShort:
    case packageError_t::ChunkDataCorrupt:
    case packageError_t::ChunkSizeMismatch:
    case packageError_t::OutOfMemory:
    case packageError_t::SeekFailed:
        // People count chunks from 1: index 4 of 10 reads "chunk 5 of 10 (index 4, ...)".
        return say(words(chunk), std::to_string(int64_t(stream.GetNextChunkIndex()) + 1),
                   std::to_string(stream.GetChunkCount()), std::to_string(stream.GetNextChunkIndex()),
                   std::to_string(stream.GetCurrentOffset()));
    default:
        return say(words(whole), std::to_string(stream.GetStartOffset()));
    }
}

} // namespace pellixctl
