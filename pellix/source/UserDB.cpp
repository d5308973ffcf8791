#include "pellix/UserDB.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace VarnoPellix {

namespace {

constexpr size_t kPasswordOffset = 64;
constexpr size_t kFlagsOffset = 127;
// The most bytes of the area wiped by one verified write.
constexpr uint32_t kWipePiece = 256 * 1024;

// The bytes of a field up to its first zero byte or its end.
std::string fieldText(const uint8_t* field, size_t size)
{
    const size_t length = std::find(field, field + size, 0) - field;
    return std::string(reinterpret_cast<const char*>(field), length);
}

void putField(uint8_t* field, size_t size, const std::string& text)
{
    // Text longer than the field is cut at its end, and text that fills it gets no terminating
    // zero, which fieldText allows for. Shorter text relies on the caller having zeroed the
    // record.
    std::memcpy(field, text.data(), std::min(text.size(), size));
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a holds. Bytes outside A to Z must match exactly.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

UserEntry::UserEntry() : mReadOnly(false) {}

UserEntry::UserEntry(const std::string& name, const std::string& password, bool readOnly)
    : mName(name), mPassword(password), mReadOnly(readOnly)
{
}

bool decodeUserEntry(std::span<const uint8_t, kUserEntrySize> entry, UserEntry& out)
{
    // A zero first byte of the name is the end marker; out is then left untouched.
    if (entry[0] == 0)
        return false;
    out.setName(fieldText(entry.data(), kUserNameSize));
    out.setPassword(fieldText(entry.data() + kPasswordOffset, kUserPasswordSize));
    out.setReadOnly((entry[kFlagsOffset] & kUserReadOnlyFlag) != 0);
    return true;
}

void encodeUserEntry(const UserEntry& user, std::span<uint8_t, kUserEntrySize> entry)
{
    std::memset(entry.data(), 0, kUserEntrySize);
    putField(entry.data(), kUserNameSize, user.getName());
    putField(entry.data() + kPasswordOffset, kUserPasswordSize, user.getPassword());
    entry[kFlagsOffset] = user.isReadOnly() ? kUserReadOnlyFlag : 0;
}

UserDB::UserDB(const VarnoIODevice::spBaseIODevice& device) : mDevice(device) {}

UserDB::~UserDB()
{
    clear();
}

bool UserDB::readConfiguration()
{
    // The old list is dropped before anything can fail, so a false result leaves only the entries
    // decoded before the failure.
    clear();
    if (!mDevice)
        return false;
    std::array<uint8_t, kUserBlockSize> block;
    // Each pass moves on by a whole block, so the offset cannot repeat; a database without an
    // end marker ends with the failing read past its area.
    for (uint64_t offset = 0;; offset += kUserBlockSize) {
        // After a short read the bytes past got stay zero, so a record starting there would decode
        // as the end marker and not as leftovers of the previous block.
        block.fill(0);
        uint32_t got = 0;
        if (!mDevice->readBytes(offset, kUserBlockSize, block.data(), &got) || got == 0)
            return false;
        for (size_t at = 0; at < got && at < kUserBlockSize; at += kUserEntrySize) {
            auto user = std::make_unique<UserEntry>();
            if (!decodeUserEntry(std::span<const uint8_t, kUserEntrySize>(block.data() + at, kUserEntrySize), *user))
                return true;
            mUsers.push_back(std::move(user));
        }
    }
}

VarnoIODevice::writeCheck_t UserDB::writeConfiguration()
{
    if (!mDevice)
        return VarnoIODevice::verifyError_e::WriteFailed;
    std::array<uint8_t, kUserBlockSize> block{};
    uint64_t offset = 0;
    size_t filled = 0;
    VarnoIODevice::VerifiedWriter writer(*mDevice);
    auto writeBlock = [&]() { return writer.write(offset, kUserBlockSize, block.data()); };
    for (const auto& user : mUsers) {
        encodeUserEntry(*user, std::span<uint8_t, kUserEntrySize>(block.data() + filled * kUserEntrySize,
                                                                  kUserEntrySize));
        if (++filled == kUserBlockSize / kUserEntrySize) {
            if (const VarnoIODevice::writeCheck_t written = writeBlock(); !written)
                return written;
            offset += kUserBlockSize;
            filled = 0;
            block.fill(0);
        }
    }
    return writeBlock();
}

VarnoIODevice::writeCheck_t UserDB::clearConfiguration()
{
    using VarnoIODevice::verifyError_e;
    uint64_t size = 0;
    if (!mDevice || !mDevice->getSize(size) || size == 0)
        return verifyError_e::WriteFailed;
    // Emptying the first name would hide the users from a reader and leave every name and
    // password after it readable on the disk; the area is wiped whole instead.
    const std::vector<uint8_t> zeros(size_t(std::min<uint64_t>(size, kWipePiece)), 0);
    VarnoIODevice::VerifiedWriter writer(*mDevice);
    for (uint64_t offset = 0; offset < size; offset += zeros.size()) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(size - offset, zeros.size()));
        if (const VarnoIODevice::writeCheck_t written = writer.write(offset, piece, zeros.data()); !written)
            return written;
    }
    return {};
}

void UserDB::addUser(const std::string& name, const std::string& password, bool readOnly)
{
    mUsers.push_back(std::make_unique<UserEntry>(name, password, readOnly));
}

// Takes ownership, so the entry must come from new and have no other owner. Null is ignored.
void UserDB::addUser(UserEntry* user)
{
    if (user)
        mUsers.push_back(std::unique_ptr<UserEntry>(user));
}

bool UserDB::delUser(const std::string& name)
{
    return delUser(getUser(name, false));
}

bool UserDB::delUser(UserEntry* user)
{
    if (!user)
        return false;
    // Matches by address, not by name, so a pointer that is not in the list is refused. Erasing
    // destroys the entry and leaves the caller's pointer dangling.
    auto it = std::find_if(mUsers.begin(), mUsers.end(), [&](const auto& u) { return u.get() == user; });
    if (it == mUsers.end())
        return false;
    mUsers.erase(it);
    return true;
}

UserEntry* UserDB::getUser(const std::string& name, bool ignoreCase) const
{
    // addUser does not check for duplicates; among equal names the one added first wins, here and
    // in every call that looks up by name.
    for (const auto& user : mUsers) {
        const std::string userName = user->getName();
        if (ignoreCase ? equalIgnoringAsciiCase(userName, name) : userName == name)
            return user.get();
    }
    return nullptr;
}

bool UserDB::checkPassword(const std::string& name, const std::string& password) const
{
    const UserEntry* user = getUser(name, false);
    return user && user->checkPassword(password);
}

bool UserDB::setPassword(const std::string& name, const std::string& password)
{
    UserEntry* user = getUser(name, false);
    if (!user)
        return false;
    user->setPassword(password);
    return true;
}

std::list<std::string> UserDB::getUsersList() const
{
    std::list<std::string> names;
    for (const auto& user : mUsers)
        names.push_back(user->getName());
    return names;
}

std::vector<const UserEntry*> UserDB::getEntries() const
{
    std::vector<const UserEntry*> entries;
    for (const auto& user : mUsers)
        entries.push_back(user.get());
    return entries;
}

void UserDB::clear()
{
    mUsers.clear();
}

} // namespace VarnoPellix
