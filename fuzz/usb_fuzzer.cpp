// The USB front: the usbredir stream a virtual machine sends (parsed by libusbredirparser, then
// the device's own answers to its control, bulk and cancel packets), or operations straight on
// the Bulk-Only device (control requests, bulk-out packets, command blocks, bulk-in requests,
// resets) in whatever order the input says.
//
// Input: the first byte chooses (see protocol_seeds.h): a usbredir stream, or operations, each a
// byte (kOp*, modulo kOpCount) followed by its fields.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "emulated_image.h"
#include "emulator/usb/UsbRedirTarget.h"
#include "peer_stream.h"
#include "protocol_seeds.h"

using namespace VarnoEmulator;
using namespace protocolseeds;

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool empty() const { return mAt >= mSize; }
    uint8_t u8() { return mAt < mSize ? mData[mAt++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    std::vector<uint8_t> bytes(size_t n)
    {
        n = std::min(n, mSize - std::min(mAt, mSize));
        std::vector<uint8_t> out(mData + mAt, mData + mAt + n);
        mAt += n;
        return out;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

void operations(const spEmulatedDrive& drive, const uint8_t* data, size_t size)
{
    BulkOnlyDevice device(drive, "PLXFUZZ0001");
    Reader in(data, size);
    while (!in.empty()) {
        switch (in.u8() % kOpCount) {
        case kOpControl: {
            const uint8_t type = in.u8(), request = in.u8();
            const uint16_t value = in.u16(), index = in.u16(), length = in.u16();
            const std::vector<uint8_t> out = (type & 0x80) ? std::vector<uint8_t>() : in.bytes(length);
            const BulkOnlyDevice::Reply reply = device.control(type, request, value, index, length, out.data(), out.size());
            if ((type & 0x80) && reply.data.size() > length)
                std::abort(); // never more than the host asked for
            break;
        }
        case kOpBulkOut: {
            const std::vector<uint8_t> packet = in.bytes(in.u8());
            (void)device.bulkOut(packet.data(), packet.size());
            break;
        }
        case kOpCommandBlock: {
            // A wrapper with its signature in place, so that the fields behind it are reached.
            std::vector<uint8_t> block = {'U', 'S', 'B', 'C'};
            const std::vector<uint8_t> fields = in.bytes(27);
            block.insert(block.end(), fields.begin(), fields.end());
            block.resize(31, 0);
            (void)device.bulkOut(block.data(), block.size());
            break;
        }
        case kOpBulkIn: {
            const uint32_t length = in.u16();
            const auto reply = device.bulkIn(length);
            if (reply && reply->data.size() > length && reply->data.size() != 13)
                std::abort(); // data never beyond the request (a status is its own 13 bytes)
            break;
        }
        case kOpReset:
            device.reset();
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const spEmulatedDrive drive = freshDrive("PLXFUZZ0001");
    if (data[0] % 2 == kUsbOperations) {
        operations(drive, data + 1, size - 1);
        return 0;
    }
    UsbTargetSettings settings;
    settings.serialNumber = "PLXFUZZ0001";
    UsbRedirTarget target(drive, settings);
    PeerStream peer(data + 1, size - 1);
    const int fd = peer.targetEnd();
    peer.releaseTargetEnd();
    target.serveConnection(fd);
    return 0;
}
