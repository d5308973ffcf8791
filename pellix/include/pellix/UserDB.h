#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "iodevice/BaseIODevice.h"
#include "iodevice/VerifiedWrite.h"
#include "sdk/smartpointer"

namespace VarnoPellix {

// The user database: 512-byte blocks of four 128-byte entries, ended by an entry whose first
// name byte is 0.
constexpr size_t kUserBlockSize = 512;
constexpr size_t kUserEntrySize = 128;
constexpr size_t kUserNameSize = 64;
constexpr size_t kUserPasswordSize = 63;
constexpr uint8_t kUserReadOnlyFlag = 0x80; // in the entry's last byte

// One account on the disk.
class UserEntry {
public:
    UserEntry();
    UserEntry(const std::string& name, const std::string& password, bool readOnly);

    std::string getName() const { return mName; }
    std::string getPassword() const { return mPassword; }
    void setName(const std::string& name) { mName = name; }
    void setPassword(const std::string& password) { mPassword = password; }
    bool isReadOnly() const { return mReadOnly; }
    void setReadOnly(bool readOnly) { mReadOnly = readOnly; }
    // Exact comparison with the stored password.
    bool checkPassword(const std::string& password) const { return password == mPassword; }

private:
    std::string mName;
    std::string mPassword;
    bool mReadOnly;
};

// The entry at the start of `entry` (128 bytes). False when it is the end marker (first name
// byte 0); `out` is then untouched.
[[nodiscard]] bool decodeUserEntry(std::span<const uint8_t, kUserEntrySize> entry, UserEntry& out);
// Fills all 128 bytes: name cut to 64 bytes, password to 63, zero padded, flags byte.
void encodeUserEntry(const UserEntry& user, std::span<uint8_t, kUserEntrySize> entry);

// The list of users, read from and written to the database area's device.
class UserDB {
public:
    explicit UserDB(const VarnoIODevice::spBaseIODevice& device);
    ~UserDB();

    UserDB(const UserDB&) = delete;
    UserDB& operator=(const UserDB&) = delete;

    // Replaces the list with the users on the device. False without a device or when a block
    // cannot be read before the end marker; the users read until then stay in the list.
    [[nodiscard]] bool readConfiguration();
    // Writes every user followed by at least one end marker, each block read back
    // (VerifiedWriter). False without a device (WriteFailed), or with why a block did not read
    // back as written and which (the disk keeps what was written before it).
    VarnoIODevice::writeCheck_t writeConfiguration();
    // Overwrites the whole area with zero bytes, as a factory disk without users holds it, each
    // piece read back: no byte of a former user (name or password) is left on the device, and
    // the area reads as an empty list. The list in memory stays.
    VarnoIODevice::writeCheck_t clearConfiguration();

    void addUser(const std::string& name, const std::string& password, bool readOnly);
    // Takes ownership of `user`.
    void addUser(UserEntry* user);
    // Removes and destroys the first user of that exact name; false when there is none.
    [[nodiscard]] bool delUser(const std::string& name);
    // Removes and destroys that entry; false when it is not in the list.
    [[nodiscard]] bool delUser(UserEntry* user);
    // The first user of that name (ASCII case ignored on request), or nullptr. Owned by the
    // database.
    UserEntry* getUser(const std::string& name, bool ignoreCase) const;
    bool checkPassword(const std::string& name, const std::string& password) const;
    [[nodiscard]] bool setPassword(const std::string& name, const std::string& password);

    std::list<std::string> getUsersList() const;
    // The entries in database order, owned by the database.
    std::vector<const UserEntry*> getEntries() const;
    void clear();
    bool isUsersListEmpty() const { return mUsers.empty(); }

private:
    std::list<std::unique_ptr<UserEntry>> mUsers;
    VarnoIODevice::spBaseIODevice mDevice;
};

} // namespace VarnoPellix
