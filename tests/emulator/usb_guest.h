/*
 * Speaks the guest end of usbredir through a usbredirparser whose callbacks run inside waitFor(),
 * on the caller's thread. They copy announcements into public fields and file each reply in an
 * id-keyed map. A request takes a fresh id, queues its packet and flushes it; await() then pumps
 * the socket until that id turns up and takes the reply out of the map. command() builds a
 * Bulk-Only exchange from these pieces. connect() must have succeeded before anything is sent,
 * because the senders use the parser unchecked.
 */
#pragma once

// The virtual machine's side of usbredir ("usb-guest", the role QEMU's usb-redir device plays),
// small enough for tests: it connects to the device's Unix socket, takes the device's announcements, and sends
// control transfers, command blocks and bulk requests, waiting a bounded time for each answer.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <usbredirfilter.h>
#include <usbredirparser.h>

class UsbGuest {
public:
    // A wait that times out returns a default Answer. Its status of 0 is also usb_redir_success,
    // so arrived is what tells silence from success.
    struct Answer {
        bool arrived = false;
        uint8_t status = 0;
        std::vector<uint8_t> data;
        uint32_t length = 0; // the length field of the reply
    };

    ~UsbGuest()
    {
        if (mParser)
            usbredirparser_destroy(mParser);
        if (mFd >= 0)
            ::close(mFd);
    }

    // For one call per object, since it sets mFd and mParser without releasing earlier ones. After
    // a failure the socket stays in mFd until the destructor closes it.
    bool connect(const std::string& socketPath)
    {
        mFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The comparison is >= because the terminating NUL needs a byte too: with Linux's 108-byte
        // sun_path, 107 characters is the longest path that passes.
        if (socketPath.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        if (mFd < 0 || ::connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return false;
        mParser = usbredirparser_create();
        usbredirparser* p = mParser;
        // The callbacks find the object through this pointer, so it must stay at the same address
        // once connected.
        p->priv = this;
        p->log_func = [](void*, int, const char*) {};
        // The parser keeps reading until it gets 0, so the receive must not block: with a blocking
        // one, do_read would hang as soon as the socket was drained.
        p->read_func = [](void* priv, uint8_t* data, int count) {
            const ssize_t n = ::recv(self(priv)->mFd, data, size_t(count), MSG_DONTWAIT);
            if (n > 0)
                return int(n);
            // No data yet is 0 to the parser and not an error. End of stream (recv gives 0) and
            // real errors give -1 and set mClosed, which ends waits early.
            return n < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : (self(priv)->mClosed = true, -1);
        };
        // This send may block, unlike the receive. MSG_NOSIGNAL turns a closed peer into an error
        // return instead of a SIGPIPE that would kill the test process.
        p->write_func = [](void* priv, uint8_t* data, int count) {
            const ssize_t n = ::send(self(priv)->mFd, data, size_t(count), MSG_NOSIGNAL);
            return n < 0 ? -1 : int(n);
        };
        // The header is copied because the pointer is good only during the callback. The protocol
        // sends endpoint and interface information before this message, so both are filled in once
        // connects goes up. It is a counter so that a replug can be told from the first plug.
        p->device_connect_func = [](void* priv, usb_redir_device_connect_header* h) {
            self(priv)->connectHeader = *h;
            ++self(priv)->connects;
        };
        p->device_disconnect_func = [](void* priv) { ++self(priv)->disconnects; };
        p->reset_func = [](void*) {};
        p->interface_info_func = [](void* priv, usb_redir_interface_info_header* h) { self(priv)->interfaces = *h; };
        p->ep_info_func = [](void* priv, usb_redir_ep_info_header* h) { self(priv)->endpoints = *h; };
        p->set_configuration_func = [](void*, uint64_t, usb_redir_set_configuration_header*) {};
        p->get_configuration_func = [](void*, uint64_t) {};
        // The reply has no data buffer, so the configuration value is stored as a single data byte
        // and await() can serve it like any other answer.
        p->configuration_status_func = [](void* priv, uint64_t id, usb_redir_configuration_status_header* h) {
            self(priv)->answers[id] = Answer{true, h->status, {h->configuration}, 1};
        };
        p->set_alt_setting_func = [](void*, uint64_t, usb_redir_set_alt_setting_header*) {};
        p->get_alt_setting_func = [](void*, uint64_t, usb_redir_get_alt_setting_header*) {};
        p->alt_setting_status_func = [](void* priv, uint64_t id, usb_redir_alt_setting_status_header* h) {
            self(priv)->answers[id] = Answer{true, h->status, {h->alt}, 1};
        };
        p->start_iso_stream_func = [](void*, uint64_t, usb_redir_start_iso_stream_header*) {};
        p->stop_iso_stream_func = [](void*, uint64_t, usb_redir_stop_iso_stream_header*) {};
        p->iso_stream_status_func = [](void*, uint64_t, usb_redir_iso_stream_status_header*) {};
        p->start_interrupt_receiving_func = [](void*, uint64_t, usb_redir_start_interrupt_receiving_header*) {};
        p->stop_interrupt_receiving_func = [](void*, uint64_t, usb_redir_stop_interrupt_receiving_header*) {};
        p->interrupt_receiving_status_func = [](void*, uint64_t, usb_redir_interrupt_receiving_status_header*) {};
        p->alloc_bulk_streams_func = [](void*, uint64_t, usb_redir_alloc_bulk_streams_header*) {};
        p->free_bulk_streams_func = [](void*, uint64_t, usb_redir_free_bulk_streams_header*) {};
        p->bulk_streams_status_func = [](void*, uint64_t, usb_redir_bulk_streams_status_header*) {};
        p->cancel_data_packet_func = [](void*, uint64_t) {};
        // The parser hands over ownership of data, so the bytes are copied into the answer first
        // and the buffer is freed afterwards. A reply without data has a null pointer and gives an
        // empty vector.
        p->control_packet_func = [](void* priv, uint64_t id, usb_redir_control_packet_header* h, uint8_t* data, int size) {
            self(priv)->answers[id] = Answer{true, h->status, std::vector<uint8_t>(data, data + std::max(size, 0)), h->length};
            if (data)
                usbredirparser_free_packet_data(self(priv)->mParser, data);
        };
        p->bulk_packet_func = [](void* priv, uint64_t id, usb_redir_bulk_packet_header* h, uint8_t* data, int size) {
            // Joins the two halves of the length: 0xE000 with a high half of 1 gives 0x1E000, or
            // 122880 bytes.
            self(priv)->answers[id] = Answer{true, h->status, std::vector<uint8_t>(data, data + std::max(size, 0)),
                                             uint32_t(h->length) | uint32_t(h->length_high) << 16};
            if (data)
                usbredirparser_free_packet_data(self(priv)->mParser, data);
        };
        // Isochronous, interrupt and buffered bulk data is dropped, but the buffer still belongs
        // to the handler and has to be freed.
        p->iso_packet_func = [](void* priv, uint64_t, usb_redir_iso_packet_header*, uint8_t* data, int) {
            usbredirparser_free_packet_data(self(priv)->mParser, data);
        };
        p->interrupt_packet_func = [](void* priv, uint64_t, usb_redir_interrupt_packet_header*, uint8_t* data, int) {
            usbredirparser_free_packet_data(self(priv)->mParser, data);
        };
        // Without lock functions the parser does no locking, so one thread at a time may use this
        // object.
        p->alloc_lock_func = nullptr;
        p->lock_func = nullptr;
        p->unlock_func = nullptr;
        p->free_lock_func = nullptr;
        p->hello_func = [](void* priv, usb_redir_hello_header*) { self(priv)->hello = true; };
        p->filter_reject_func = [](void*) {};
        p->filter_filter_func = [](void*, usbredirfilter_rule* rules, int) { usbredirfilter_free(rules); };
        p->device_disconnect_ack_func = [](void*) {};
        p->start_bulk_receiving_func = [](void*, uint64_t, usb_redir_start_bulk_receiving_header*) {};
        p->stop_bulk_receiving_func = [](void*, uint64_t, usb_redir_stop_bulk_receiving_header*) {};
        p->bulk_receiving_status_func = [](void*, uint64_t, usb_redir_bulk_receiving_status_header*) {};
        p->buffered_bulk_packet_func = [](void* priv, uint64_t, usb_redir_buffered_bulk_packet_header*, uint8_t* data, int) {
            usbredirparser_free_packet_data(self(priv)->mParser, data);
        };
        // The capabilities must be set before init, which puts them in the hello. Without 32-bit
        // bulk lengths the high half of a length is not sent, and transfers of 64 KiB or more
        // could not be expressed.
        uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
        usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
        usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
        usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
        usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
        // Flags of 0 make this the guest side. init only queues the hello; the flush after it
        // sends it.
        usbredirparser_init(p, "pellix-test-guest", caps, USB_REDIR_CAPS_SIZE, 0);
        flush();
        return true;
    }

    // Reads and writes until `done` holds or `ms` milliseconds have passed.
    bool waitFor(const std::function<bool()>& done, int ms = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before polling, so an answer that is already in the map costs no
        // wait.
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            // Tests once more on the way out, as the last read may have brought the answer
            // together with the close.
            if (left <= 0 || mClosed)
                return done();
            pollfd fd{mFd, POLLIN, 0};
            // A poll cut short by a signal just goes round again with the time that is left.
            if (::poll(&fd, 1, int(left)) > 0)
                usbredirparser_do_read(mParser);
            flush();
        }
        return true;
    }

    // Bit 7 of requestType gives the direction. For device-to-host requests `length` is the most
    // the device may return; for the others it is ignored and the size of `out` is sent.
    Answer control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                   std::vector<uint8_t> out = {})
    {
        usb_redir_control_packet_header h{};
        h.endpoint = (requestType & 0x80) ? 0x80 : 0x00;
        h.requesttype = requestType;
        h.request = request;
        h.value = value;
        h.index = index;
        h.length = (requestType & 0x80) ? length : uint16_t(out.size());
        const uint64_t id = mNextId++;
        usbredirparser_send_control_packet(mParser, id, &h, out.empty() ? nullptr : out.data(), int(out.size()));
        return await(id);
    }

    // Returns without waiting, so that a test can cancel the request or watch for an unplug while
    // it is pending. Pass the id to await() to collect the reply.
    uint64_t sendBulkIn(uint32_t length, uint8_t endpoint = 0x81)
    {
        usb_redir_bulk_packet_header h{};
        h.endpoint = endpoint;
        h.length = uint16_t(length);
        h.length_high = uint16_t(length >> 16);
        const uint64_t id = mNextId++;
        usbredirparser_send_bulk_packet(mParser, id, &h, nullptr, 0);
        flush();
        return id;
    }

    Answer bulkIn(uint32_t length) { return await(sendBulkIn(length)); }

    // The header length must equal the number of bytes sent, so it is derived from data. No flush
    // is needed here because await() begins with one.
    Answer bulkOut(std::vector<uint8_t> data, uint8_t endpoint = 0x02)
    {
        usb_redir_bulk_packet_header h{};
        h.endpoint = endpoint;
        h.length = uint16_t(data.size());
        h.length_high = uint16_t(data.size() >> 16);
        const uint64_t id = mNextId++;
        usbredirparser_send_bulk_packet(mParser, id, &h, data.data(), int(data.size()));
        return await(id);
    }

    // Does not wait; the status arrives in answers under the returned id.
    uint64_t setConfiguration(uint8_t value)
    {
        usb_redir_set_configuration_header h{value};
        const uint64_t id = mNextId++;
        usbredirparser_send_set_configuration(mParser, id, &h);
        flush();
        return id;
    }

    // Leaves the id in use: the reply to a cancelled request comes back under it, and await()
    // collects it as usual.
    void cancel(uint64_t id)
    {
        usbredirparser_send_cancel_data_packet(mParser, id);
        flush();
    }

    // Removes the answer it returns, so a second call for the same id waits for a new one. After a
    // timeout nothing is lost: a late reply is kept under its id and a later call can still fetch
    // it.
    Answer await(uint64_t id, int ms = 5000)
    {
        flush();
        waitFor([&] { return answers.count(id) != 0; }, ms);
        auto it = answers.find(id);
        if (it == answers.end())
            return Answer{};
        Answer answer = it->second;
        answers.erase(it);
        return answer;
    }

    // A command block wrapper for `cdb`, expecting `length` bytes in the given direction.
    static std::vector<uint8_t> cbw(uint32_t tag, uint32_t length, bool toHost, std::vector<uint8_t> cdb, uint8_t lun = 0)
    {
        std::vector<uint8_t> w(31, 0);
        // The three words go out little-endian whatever the host's byte order. The signature
        // becomes 'U' 'S' 'B' 'C', and a tag of 100 becomes 64 00 00 00 in hex at offset 4.
        const uint32_t fields[3] = {0x43425355, tag, length};
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < 4; ++i)
                w[size_t(4 * f + i)] = uint8_t(fields[f] >> (8 * i));
        w[12] = toHost ? 0x80 : 0x00;
        w[13] = lun;
        // The command may have at most 16 bytes: the copy starts at offset 15 of a 31-byte block
        // and is not bounded.
        w[14] = uint8_t(cdb.size());
        std::copy(cdb.begin(), cdb.end(), w.begin() + 15);
        return w;
    }

    // The initial status 0xFF is not a Bulk-Only status, so an exchange that ended before its
    // status block cannot pass for a successful command.
    struct Command {
        std::vector<uint8_t> data; // what came in
        bool statusArrived = false;
        uint32_t tag = 0, residue = 0;
        uint8_t status = 0xFF;
    };

    // The whole Bulk-Only exchange: command block, data phase, status.
    Command command(std::vector<uint8_t> cdb, uint32_t length, bool toHost, std::vector<uint8_t> out = {})
    {
        Command result;
        const uint32_t tag = mNextTag++;
        if (bulkOut(cbw(tag, length, toHost, cdb)).status != usb_redir_success)
            return result;
        if (length > 0 && toHost) {
            Answer in = bulkIn(length);
            // A stalled data phase is a legal way to end it. The status waits behind the halt on
            // endpoint 0x81, so the halt is cleared first, and data stays empty.
            if (in.status == usb_redir_stall)
                control(0x02, 0x01, 0, 0x81, 0); // clear the halt, then read the status
            else
                result.data = in.data;
        } else if (length > 0) {
            // `out` should hold exactly `length` bytes, since `length` is what the command block
            // has promised.
            if (bulkOut(out).status != usb_redir_success)
                return result;
        }
        Answer csw = bulkIn(13);
        // Byte 3 is what separates a status block ('USBS') from a command block ('USBC'). The tag
        // is handed back for the caller to compare.
        if (csw.status == usb_redir_success && csw.data.size() == 13 && csw.data[0] == 'U' && csw.data[3] == 'S') {
            result.statusArrived = true;
            result.tag = le32(csw.data.data() + 4);
            result.residue = le32(csw.data.data() + 8);
            result.status = csw.data[12];
        }
        return result;
    }

    // Reads four bytes, so p must have that many. The casts come before the shifts to keep the top
    // byte out of a signed int.
    static uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

    bool hello = false;
    int connects = 0;
    int disconnects = 0;
    usb_redir_device_connect_header connectHeader{};
    usb_redir_interface_info_header interfaces{};
    usb_redir_ep_info_header endpoints{};
    std::map<uint64_t, Answer> answers;

private:
    // The parser takes plain C function pointers, so the lambdas capture nothing and reach the
    // object through priv.
    static UsbGuest* self(void* priv) { return static_cast<UsbGuest*>(priv); }
    void flush()
    {
        // Stops on a write error; the unsent data would otherwise stay queued and the loop would
        // never end.
        while (mParser && usbredirparser_has_data_to_write(mParser))
            if (usbredirparser_do_write(mParser) != 0)
                break;
    }

    int mFd = -1;
    bool mClosed = false;
    usbredirparser* mParser = nullptr;
    // Starts at 1, so no request has the id 0.
    uint64_t mNextId = 1;
    uint32_t mNextTag = 100;
};
