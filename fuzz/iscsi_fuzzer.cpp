// The iSCSI target's side of one connection, fed with the input as the bytes an initiator sends:
// basic headers, additional header and data segment lengths, login text and its continuation,
// the security stage with CHAP, and the full feature phase (commands, immediate data, Data-Out,
// text, task management, logout).
//
// Input: the first byte chooses the offer (see protocol_seeds.h): anonymous, so that the rest can
// reach the full feature phase, or with a CHAP secret, the security stage itself. The rest is the
// stream.
#include <chrono>
#include <cstdint>

#include "emulated_image.h"
#include "emulator/iscsi/IscsiConnection.h"
#include "emulator/iscsi/ScsiFront.h"
#include "peer_stream.h"
#include "protocol_seeds.h"

using namespace VarnoEmulator;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const spEmulatedDrive drive = freshDrive("PLXFUZZ0001");
    Iscsi::ScsiFront front(drive);
    Iscsi::ConnectionContext context;
    context.front = &front;
    context.offer.targetName = "iqn.2024-01.com.varno:pellix";
    context.offer.targetAlias = "Pellix (fuzz)";
    if (data[0] == protocolseeds::kIscsiChap) {
        context.offer.chapUser = "pellix";
        context.offer.chapSecret = "0123456789abcdef";
    }
    context.portal = "127.0.0.1:3260";
    // The whole stream is there at once: a login that waits is one that is not in the input.
    context.loginTimeout = std::chrono::milliseconds(2000);
    bool admitted = false;
    context.admit = [&admitted] { return admitted = true; };

    PeerStream peer(data + 1, size - 1);
    Iscsi::Connection connection(peer.targetEnd(), -1, context);
    connection.run();
    return 0;
}
