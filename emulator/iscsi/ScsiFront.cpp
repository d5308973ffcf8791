#include "emulator/iscsi/ScsiFront.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiRecords.h"
#include "emulator/Sense.h"

namespace VarnoEmulator::Iscsi {

using namespace VarnoScsiLib;

namespace {

// The scan commands of an initiator that the disk's own command sets do not use.
namespace Op {
constexpr uint8_t TestUnitReady = 0x00;
constexpr uint8_t RequestSense = 0x03;
constexpr uint8_t ModeSense6 = 0x1A;
constexpr uint8_t SynchronizeCache10 = 0x35;
constexpr uint8_t ModeSense10 = 0x5A;
constexpr uint8_t SynchronizeCache16 = 0x91;
constexpr uint8_t ServiceActionIn16 = 0x9E;
constexpr uint8_t ReportLuns = 0xA0;
} // namespace Op

constexpr uint8_t kReadCapacity16Action = 0x10;
// The Block Limits page's length after its header, as the block commands that first defined
// it give it: transfer length granularity, maximum and optimal transfer lengths.
constexpr size_t kBlockLimitsLength = 0x0C;
// The mode parameter header's device-specific byte: DPO and FUA are accepted (the firmware
// takes them as the hints they are; nothing is cached).
constexpr uint8_t kDeviceSpecificDpoFua = 0x10;

constexpr uint8_t kCachingPage = 0x08;
constexpr uint8_t kControlPage = 0x0A;
constexpr uint8_t kAllPages = 0x3F;

bool isLunZero(const uint8_t (&lun)[8])
{
    return std::all_of(std::begin(lun), std::end(lun), [](uint8_t b) { return b == 0; });
}

void appendBE32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    VarnoSDK::storeBE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// A mode page as it reads for page control `pc`: current and default values are the same, and
// nothing is changeable (all zero).
void appendModePage(std::vector<uint8_t>& out, uint8_t page, uint8_t pc)
{
    const size_t start = out.size();
    const uint8_t length = page == kCachingPage ? 0x12 : 0x0A;
    out.resize(start + 2 + length, 0);
    out[start] = page;
    out[start + 1] = length;
    if (pc == 1)
        return;
    if (page == kControlPage)
        out[start + 2] = 0x02; // GLTSD: no log parameters are saved
    // The caching page says write cache off, read cache on: every write reaches the image.
}

} // namespace

CdbAnswer ScsiFront::execute(const uint8_t (&lun)[8], const uint8_t (&cdb)[16],
                             DataDirection direction, uint8_t* data, uint32_t length, SenseNexus& nexus)
{
    if (cdb[0] == Op::RequestSense && isLunZero(lun))
        return mDrive->executeCdb(cdb, sizeof cdb, direction, data, length, nexus);
    const CdbAnswer result = answer(lun, cdb, direction, data, length, nexus);
    nexus.note(result);
    return result;
}

CdbAnswer ScsiFront::answer(const uint8_t (&lun)[8], const uint8_t (&cdb)[16], DataDirection direction,
                            uint8_t* data, uint32_t length, SenseNexus& nexus)
{
    const uint8_t opcode = cdb[0];
    const bool reads = direction == DataDirection::FromDevice;
    // Commands that move data in from the device must come with a read buffer.
    auto readBuffer = [&](uint32_t allocation) -> bool {
        return allocation == 0 || length == 0 || reads;
    };

    if (opcode == Op::ReportLuns) {
        const uint32_t allocation = VarnoSDK::loadBE32(cdb + 6);
        if (!readBuffer(allocation))
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        uint8_t list[16] = {};
        VarnoSDK::storeBE32(list, 8); // one LUN, zero
        return answerWith(list, sizeof list, allocation, data, length);
    }

    if (!isLunZero(lun)) {
        // REQUEST SENSE to a logical unit that is not there is answered, with the reason as its
        // sense.
        if (opcode == Op::RequestSense) {
            SenseNexus none;
            return none.requestSense(cdb, direction, data, length,
                                     checkCondition(kSenseIllegalRequest, kAscLunNotSupported));
        }
        if (opcode == Opcode::Inquiry && (cdb[1] & 0x01) == 0) {
            // No logical unit here: peripheral qualifier 3, device type 0x1F.
            uint8_t none[36] = {};
            none[0] = 0x7F;
            none[2] = 0x05;
            none[3] = 0x02;
            none[4] = sizeof none - 5;
            return answerWith(none, sizeof none, VarnoSDK::loadBE16(cdb + 3), data, length);
        }
        return checkCondition(kSenseIllegalRequest, kAscLunNotSupported);
    }

    switch (opcode) {
    case Op::TestUnitReady:
        if (mDrive->isUnplugged())
            return checkCondition(kSenseNotReady, kAscMediumNotPresent);
        return CdbAnswer();

    case Opcode::Inquiry:
        if ((cdb[1] & 0x01) == 0) {
            // A page code asks for vital product data, which needs the EVPD bit.
            if (cdb[2] != 0)
                return checkCondition(kSenseIllegalRequest, kAscInvalidField);
            break; // the standard data is the firmware's
        }
        if (!readBuffer(VarnoSDK::loadBE16(cdb + 3)))
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        return vitalProductData(cdb[2], VarnoSDK::loadBE16(cdb + 3), data, length);

    case Op::ServiceActionIn16:
        if ((cdb[1] & 0x1F) != kReadCapacity16Action)
            return checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
        if (!readBuffer(VarnoSDK::loadBE32(cdb + 10)))
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        return readCapacity16(VarnoSDK::loadBE32(cdb + 10), data, length);

    case Op::ModeSense6:
    case Op::ModeSense10:
        if (!reads && length != 0)
            return checkCondition(kSenseIllegalRequest, kAscInvalidField);
        return modeSense(cdb, opcode == Op::ModeSense10, data, length);

    case Op::SynchronizeCache10:
    case Op::SynchronizeCache16:
        // Writes reach the image file as they come: there is no cache to flush.
        if (mDrive->isUnplugged())
            return checkCondition(kSenseNotReady, kAscMediumNotPresent);
        return CdbAnswer();

    default:
        break;
    }
    return mDrive->executeCdb(cdb, sizeof cdb, direction, data, length, nexus);
}

CdbAnswer ScsiFront::vitalProductData(uint8_t page, uint32_t allocation, uint8_t* data,
                                      uint32_t length)
{
    // A page is at most 4 + 255 bytes; a fixed buffer keeps every length in sight of the compiler.
    uint8_t out[4 + 255] = {0x00, page, 0x00, 0x00};
    size_t size = 4;
    const auto append = [&](const void* bytes, size_t count) {
        count = std::min(count, sizeof out - size);
        std::memcpy(out + size, bytes, count);
        size += count;
    };
    const std::string& serial = mDrive->serialNumber();
    switch (page) {
    case 0x00: {
        const uint8_t pages[] = {0x00, 0x80, 0x83, 0xB0};
        append(pages, sizeof pages);
        break;
    }
    case 0x80:
        append(serial.data(), serial.size());
        break;
    case 0x83: {
        // One designator: T10 vendor identification, ASCII, of the logical unit.
        std::string designator = std::string(kPellixVendor) + kPellixProduct + serial;
        designator.resize(std::min<size_t>(designator.size(), 255 - 4));
        const uint8_t header[] = {0x02, 0x01, 0x00, uint8_t(designator.size())};
        append(header, sizeof header);
        append(designator.data(), designator.size());
        break;
    }
    case 0xB0:
        // Block limits: the longest transfer is what a 10-byte command can count, or what the
        // path in front of the drive carries when that is less. The page has the length of the
        // block command set the standard INQUIRY claims no more than (the first one with this
        // page, without the later one's provisioning fields): an initiator reads a longer page
        // as a claim to those.
        size = 4 + kBlockLimitsLength;
        VarnoSDK::storeBE32(out + 8, mMaxTransferBlocks);
        break;
    default:
        return checkCondition(kSenseIllegalRequest, kAscInvalidField);
    }
    VarnoSDK::storeBE16(out + 2, uint16_t(size - 4));
    return answerWith(out, uint32_t(size), allocation, data, length);
}

bool ScsiFront::capacity(uint64_t& blocks, uint32_t& blockSize, CdbAnswer& failure)
{
    uint8_t cdb[16] = {Opcode::ReadCapacity10};
    uint8_t answer[8] = {};
    // Asked on the front's own account: what it answers the initiator is noted on the
    // initiator's path.
    SenseNexus own;
    failure = mDrive->executeCdb(cdb, sizeof cdb, DataDirection::FromDevice, answer, sizeof answer, own);
    if (failure.status != kStatusGood || failure.transferred != sizeof answer)
        return false;
    blocks = uint64_t(VarnoSDK::loadBE32(answer)) + 1;
    blockSize = VarnoSDK::loadBE32(answer + 4);
    return true;
}

CdbAnswer ScsiFront::readCapacity16(uint32_t allocation, uint8_t* data, uint32_t length)
{
    uint64_t blocks = 0;
    uint32_t blockSize = 0;
    CdbAnswer failure;
    if (!capacity(blocks, blockSize, failure)) {
        if (failure.status == kStatusGood) // short answer: the drive is not itself
            return checkCondition(kSenseNotReady, kAscMediumNotPresent);
        failure.transferred = 0;
        return failure;
    }
    uint8_t out[32] = {};
    const uint64_t last = blocks - 1;
    VarnoSDK::storeBE32(out, uint32_t(last >> 32));
    VarnoSDK::storeBE32(out + 4, uint32_t(last));
    VarnoSDK::storeBE32(out + 8, blockSize);
    return answerWith(out, sizeof out, allocation, data, length);
}

CdbAnswer ScsiFront::modeSense(const uint8_t (&cdb)[16], bool tenByte, uint8_t* data,
                               uint32_t length)
{
    const bool noBlockDescriptor = (cdb[1] & 0x08) != 0;
    const uint8_t pc = cdb[2] >> 6;
    const uint8_t page = cdb[2] & 0x3F;
    const uint8_t subpage = cdb[3];
    const uint32_t allocation = tenByte ? VarnoSDK::loadBE16(cdb + 7) : cdb[4];
    if (pc == 3)
        return checkCondition(kSenseIllegalRequest, kAscSavingNotSupported);
    if ((page != kCachingPage && page != kControlPage && page != kAllPages) ||
        (subpage != 0 && !(page == kAllPages && subpage == 0xFF)))
        return checkCondition(kSenseIllegalRequest, kAscInvalidField);

    std::vector<uint8_t> out(tenByte ? 8 : 4, 0);
    if (!noBlockDescriptor) {
        uint64_t blocks = 0;
        uint32_t blockSize = 0;
        CdbAnswer failure;
        if (!capacity(blocks, blockSize, failure)) {
            failure.transferred = 0;
            return failure.status == kStatusGood
                       ? checkCondition(kSenseNotReady, kAscMediumNotPresent)
                       : failure;
        }
        // Short block descriptor: block count (all ones when it does not fit) and block length.
        appendBE32(out, blocks > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(blocks));
        appendBE32(out, blockSize & 0x00FFFFFF);
        if (tenByte)
            out[7] = 8;
        else
            out[3] = 8;
    }
    if (page == kCachingPage || page == kAllPages)
        appendModePage(out, kCachingPage, pc);
    if (page == kControlPage || page == kAllPages)
        appendModePage(out, kControlPage, pc);
    out[tenByte ? 3 : 2] = kDeviceSpecificDpoFua;
    if (tenByte)
        VarnoSDK::storeBE16(out.data(), uint16_t(out.size() - 2));
    else
        out[0] = uint8_t(out.size() - 1);
    return answerWith(out.data(), uint32_t(out.size()), allocation, data, length);
}

} // namespace VarnoEmulator::Iscsi
