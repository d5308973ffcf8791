#include "package/PackageSignature.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace PackageSignature {

// ---- Owners of OpenSSL objects ----

namespace {

// The freeing function is part of the type, so these owners need no stored function pointer.
template <auto Free> struct Deleter {
    template <class T> void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using MethodPtr = std::unique_ptr<BIO_METHOD, Deleter<BIO_meth_free>>;

// Frees the certificates along with the stack, so whoever pushes one must give up its own
// ownership.
void freeCertificateStack(STACK_OF(X509) * stack)
{
    sk_X509_pop_free(stack, X509_free);
}
using CertStackPtr = std::unique_ptr<STACK_OF(X509), Deleter<freeCertificateStack>>;

} // namespace

struct TrustStore::Certificates {
    // Null when the allocation failed, which is why addFile and certificateCount test it.
    CertStackPtr stack{sk_X509_new_null()};
};

// ---- Reading the content through an open file ----

namespace {

// A source BIO over an open file read with pread from offset 0: whatever reads the content
// (a digest, the signer) sees the file the caller holds open, and the descriptor's own
// position, which the caller's file object relies on, is never moved.
struct FileSource {
    int fd = -1;
    uint64_t offset = 0;
    // Set by sourceRead when pread fails. Callers look here after the OpenSSL call, because to
    // OpenSSL a failed read and the end of the file both arrive as 0.
    bool failed = false;
    int error = 0;
};

int sourceRead(BIO* bio, char* data, size_t size, size_t* done)
{
    auto* source = static_cast<FileSource*>(BIO_get_data(bio));
    *done = 0;
    if (size == 0)
        return 1;
    for (;;) {
        // Advances the source's own offset by what was read; a short read is fine, since the
        // reader comes back for more.
        const ssize_t n = ::pread(source->fd, data, size, off_t(source->offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            source->failed = true;
            source->error = errno;
            return 0;
        }
        // `failed` stays false here, which is what tells the end from an error.
        if (n == 0)
            return 0; // end of file
        source->offset += uint64_t(n);
        *done = size_t(n);
        return 1;
    }
}

// Answers 0 for commands it does not support.
long sourceControl(BIO* bio, int command, long, void*)
{
    switch (command) {
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_RESET:
        // Rewinds this source's offset; the descriptor itself has not moved.
        static_cast<FileSource*>(BIO_get_data(bio))->offset = 0;
        return 1;
    default:
        return 0;
    }
}

int sourceCreate(BIO* bio)
{
    // OpenSSL refuses to read from a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

// One method for the process: each new method takes one of OpenSSL's few BIO type numbers.
BIO_METHOD* sourceMethod()
{
    // Built on first use, even with several threads calling. A failure is kept too: openSource
    // then returns null for the rest of the process.
    static const MethodPtr method = [] {
        MethodPtr made(BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "pellix package file"));
        if (!made || BIO_meth_set_read_ex(made.get(), sourceRead) != 1
            || BIO_meth_set_ctrl(made.get(), sourceControl) != 1 || BIO_meth_set_create(made.get(), sourceCreate) != 1)
            return MethodPtr();
        return made;
    }();
    return method.get();
}

// The content BIO; it must not outlive `source`.
BioPtr openSource(FileSource& source)
{
    BIO_METHOD* method = sourceMethod();
    BioPtr bio(method ? BIO_new(method) : nullptr);
    if (bio)
        BIO_set_data(bio.get(), &source);
    return bio;
}

// ---- The code-signing purpose ----

// A certificate may sign packages when its extended key usage names code signing and its key
// usage, if it has one, allows digital signatures. A certificate without extended key usage is
// refused: nothing says its key was meant for code. A CA on the chain, the trusted one
// included, must be a CA by its basic constraints, and if it limits its extended key usage,
// code signing (or any usage) must be among them.
int checkCodeSigning(const X509_PURPOSE*, const X509* constCertificate, int asCa)
{
    // The extension queries cache their results in the certificate, hence not const.
    X509* certificate = const_cast<X509*>(constCertificate);
    const uint32_t flags = X509_get_extension_flags(certificate);
    const bool limitsUsage = (flags & EXFLAG_XKUSAGE) != 0;
    const uint32_t usage = X509_get_extended_key_usage(certificate);
    if (asCa) {
        // Only basic constraints with CA:TRUE make a CA: OpenSSL would also take a key usage
        // that allows certificate signing, or an old certificate without extensions, for one
        // at the trusted end of a chain.
        if ((flags & EXFLAG_CA) == 0)
            return 0;
        return !limitsUsage || (usage & (XKU_CODE_SIGN | XKU_ANYEKU)) != 0;
    }
    if (!limitsUsage || (usage & XKU_CODE_SIGN) == 0)
        return 0;
    if ((flags & EXFLAG_KUSAGE) != 0 && (X509_get_key_usage(certificate) & KU_DIGITAL_SIGNATURE) == 0)
        return 0;
    return 1;
}

// OpenSSL 3.0 has no code-signing purpose of its own: ours is added to its table once, and
// every store of this file asks for it. 0 when it could not be added.
int codeSigningPurpose()
{
    static const int purpose = [] {
        static const char kShortName[] = "pellix-codesign";
        // Looked up by name first, so that an entry already in the table is used again.
        int index = X509_PURPOSE_get_by_sname(kShortName);
        if (index < 0) {
            constexpr int kId = 0x7065; // beyond OpenSSL's own purpose numbers
            if (X509_PURPOSE_add(kId, X509_TRUST_OBJECT_SIGN, 0, checkCodeSigning, "Pellix package signing",
                                 kShortName, nullptr)
                != 1)
                return 0;
            index = X509_PURPOSE_get_by_sname(kShortName);
        }
        // The table index and the purpose's id are different numbers; the store wants the id.
        return index < 0 ? 0 : X509_PURPOSE_get_id(X509_PURPOSE_get0(index));
    }();
    return purpose;
}

// ---- Remembering why a chain was refused ----

struct ChainVerdict {
    // X509_V_OK means that no error has been noted yet.
    int error = X509_V_OK;
};

// The slot in a store's extra data where makeStore leaves its ChainVerdict for noteChainError. It
// is negative if OpenSSL gave none, and makeStore then refuses.
int verdictIndex()
{
    static const int index = X509_STORE_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Keeps the first error OpenSSL finds on the chain; OpenSSL itself only says it in words.
int noteChainError(int ok, X509_STORE_CTX* context)
{
    if (!ok) {
        X509_STORE* store = X509_STORE_CTX_get0_store(context);
        auto* verdict = store ? static_cast<ChainVerdict*>(X509_STORE_get_ex_data(store, verdictIndex())) : nullptr;
        int error = X509_STORE_CTX_get_error(context);
        // A certificate above the signer's that is no CA was refused by our purpose check; it
        // is the chain that fails there, as OpenSSL says of such a CA in the middle.
        X509* at = X509_STORE_CTX_get_current_cert(context);
        if (error == X509_V_ERR_INVALID_PURPOSE && at && X509_STORE_CTX_get_error_depth(context) > 0
            && (X509_get_extension_flags(at) & EXFLAG_CA) == 0)
            error = X509_V_ERR_INVALID_CA;
        if (verdict && verdict->error == X509_V_OK)
            verdict->error = error;
    }
    return ok;
}

// Builds the store for one check, or returns null if any part of it fails. The store keeps a plain
// pointer to `verdict`, which must therefore outlive it.
StorePtr makeStore(const TrustStore::Certificates& trusted, ChainVerdict& verdict)
{
    StorePtr store(X509_STORE_new());
    const int purpose = codeSigningPurpose();
    // Without the purpose a certificate meant for something else could pass, so there is no store
    // at all rather than a laxer one.
    if (!store || purpose == 0 || verdictIndex() < 0)
        return nullptr;
    for (int i = 0; i < sk_X509_num(trusted.stack.get()); ++i) {
        // The store takes its own reference; the trust store keeps its certificates.
        if (X509_STORE_add_cert(store.get(), sk_X509_value(trusted.stack.get(), i)) != 1)
            return nullptr;
    }
    // A maker's own certificate may be trusted directly, without the CA that issued it.
    if (X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN) != 1
        || X509_STORE_set_purpose(store.get(), purpose) != 1
        || X509_STORE_set_trust(store.get(), X509_TRUST_OBJECT_SIGN) != 1
        || X509_STORE_set_ex_data(store.get(), verdictIndex(), &verdict) != 1)
        return nullptr;
    X509_STORE_set_verify_cb(store.get(), noteChainError);
    return store;
}

signatureStatus_t statusForChainError(int error)
{
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return signatureStatus_t::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return signatureStatus_t::NotYetValid;
    case X509_V_ERR_INVALID_PURPOSE:
        return signatureStatus_t::NotForCodeSigning;
    // Covers, among others, an issuer that is not known and a signature in the chain that does not
    // match.
    default:
        return signatureStatus_t::Untrusted;
    }
}

// ---- The signer's identity ----

std::string nameEntry(X509_NAME* name, int nid)
{
    // Starting after -1 searches from the beginning, so the first entry wins if the name has
    // several of this kind.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return std::string();
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = data ? ASN1_STRING_to_UTF8(&utf8, data) : -1;
    // A negative length means nothing was allocated; otherwise OpenSSL allocated the text, and it
    // is freed below once copied.
    if (length < 0)
        return std::string();
    std::string text(reinterpret_cast<const char*>(utf8), size_t(length));
    OPENSSL_free(utf8);
    return text;
}

signerIdentity_t identityOf(X509* certificate)
{
    signerIdentity_t identity;
    // Without a certificate `known` stays false and the texts stay empty.
    if (!certificate)
        return identity;
    identity.known = true;
    X509_NAME* subject = X509_get_subject_name(certificate);
    identity.commonName = nameEntry(subject, NID_commonName);
    identity.organisation = nameEntry(subject, NID_organizationName);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) == 1) {
        static const char kHex[] = "0123456789ABCDEF";
        // Two hex digits for a byte, high half first, with a colon before all but the first: 0x3A
        // 0x0F gives "3A:0F". The 32 bytes of SHA-256 make 95 characters.
        for (unsigned int i = 0; i < length; ++i) {
            if (i > 0)
                identity.fingerprint += ':';
            identity.fingerprint += kHex[digest[i] >> 4];
            identity.fingerprint += kHex[digest[i] & 0xF];
        }
    }
    return identity;
}

// What the error queue says about a failed CMS_verify, the chain's own error aside.
signatureStatus_t statusForCmsErrors(const ChainVerdict& verdict)
{
    // The answer when no reason below is recognised.
    signatureStatus_t status = signatureStatus_t::SignatureDamaged;
    unsigned long error = 0;
    // Takes errors from the oldest on and empties the queue; if several are recognised, the last
    // one decides.
    while ((error = ERR_get_error()) != 0) {
        if (ERR_GET_LIB(error) != ERR_LIB_CMS)
            continue;
        switch (ERR_GET_REASON(error)) {
        case CMS_R_CERTIFICATE_VERIFY_ERROR:
            // The queue says merely that the chain failed; which error it was comes from
            // noteChainError.
            status = statusForChainError(verdict.error);
            break;
        case CMS_R_SIGNER_CERTIFICATE_NOT_FOUND:
            status = signatureStatus_t::Untrusted;
            break;
        case CMS_R_CONTENT_VERIFY_ERROR:
            status = signatureStatus_t::PackageChanged;
            break;
        default:
            break;
        }
    }
    return status;
}

// Always returns false, so that a caller can record the reason and leave in one statement.
bool fail(signatureCheck_t& result, signatureStatus_t status, int systemError = 0)
{
    result.status = status;
    result.systemError = systemError;
    return false;
}

} // namespace

// ---- Trust store ----

TrustStore::TrustStore() : mCertificates(std::make_unique<Certificates>()) {}
TrustStore::~TrustStore() = default;

size_t TrustStore::certificateCount() const
{
    return mCertificates->stack ? size_t(sk_X509_num(mCertificates->stack.get())) : 0;
}

namespace {

// The PEM certificates in `bytes`, pushed onto `stack`; how many.
int addCertificates(const std::vector<uint8_t>& bytes, STACK_OF(X509) * stack)
{
    int added = 0;
    BioPtr input(bytes.empty() ? nullptr : BIO_new_mem_buf(bytes.data(), int(bytes.size())));
    while (input && stack) {
        X509Ptr certificate(PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr));
        if (!certificate)
            break;
        if (sk_X509_push(stack, certificate.get()) <= 0)
            break;
        certificate.release();
        ++added;
    }
    ERR_clear_error(); // the end of the input reads as an error
    return added;
}

} // namespace

bool TrustStore::addFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    const int added = readPlainFile(AT_FDCWD, path, kMaxCertificateFileSize, bytes)
                          ? addCertificates(bytes, mCertificates->stack.get())
                          : 0;
    if (added == 0)
        mUnreadable.push_back(path);
    return added > 0;
}

void TrustStore::addDirectories(const std::vector<std::string>& directories)
{
    for (const std::string& directory : directories) {
        // The folder itself may be reached through links (the trust policy checks whose they
        // are); what is read in it is read through this one open folder.
        const int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (folder < 0)
            continue;
        const int listed = ::dup(folder);
        DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!listing) {
            if (listed >= 0)
                ::close(listed);
            ::close(folder);
            continue;
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            const auto endsWith = [&name](const char* suffix) {
                const size_t n = std::strlen(suffix);
                return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
            };
            if (endsWith(".pem") || endsWith(".crt"))
                names.push_back(name);
        }
        ::closedir(listing);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = directory + "/" + name;
            std::vector<uint8_t> bytes;
            const plainFileResult_t read = readPlainFile(folder, name, kMaxCertificateFileSize, bytes);
            if (read.error == plainFileError_t::NotAPlainFile) {
                struct stat st {};
                if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                    continue; // a folder named *.pem is no certificate file, and says nothing
            }
            if (!read || addCertificates(bytes, mCertificates->stack.get()) == 0)
                mUnreadable.push_back(path);
        }
        ::close(folder);
    }
}

// ---- Checking ----

std::string signaturePathFor(const std::string& packagePath)
{
    // The suffix is added, not swapped in: "a.pkg" gives "a.pkg.p7s".
    return packagePath + ".p7s";
}

plainFileResult_t readPlainFile(int directory, const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes,
                                int* systemError)
{
    int ignored = 0;
    int& error = systemError ? *systemError : ignored;
    error = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, forever.
    const int fd = ::openat(directory, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        if (error == ENOENT)
            return plainFileError_t::Missing;
        struct stat st {};
        // ELOOP is also what a loop of links on the way says: only a link in the last name is
        // "not a plain file".
        if (error == ELOOP && ::fstatat(directory, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return plainFileError_t::NotAPlainFile;
        return plainFileError_t::Unreadable;
    }
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        return plainFileError_t::Unreadable;
    }
    if (!S_ISREG(st.st_mode))
        return plainFileError_t::NotAPlainFile;
    if (st.st_size < 0 || uint64_t(st.st_size) > maxSize)
        return plainFileError_t::TooLarge;
    // Read to the end, whatever the size said: a file that grew past the bound is refused, one
    // that shrank is what it now holds.
    std::vector<uint8_t> read(std::min(size_t(st.st_size), maxSize) + 1);
    size_t done = 0;
    for (;;) {
        if (done == read.size()) {
            if (done > maxSize)
                return plainFileError_t::TooLarge;
            read.resize(std::min(read.size() * 2, maxSize + 1));
        }
        const ssize_t n = ::read(fd, read.data() + done, read.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return plainFileError_t::Unreadable;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    if (done > maxSize)
        return plainFileError_t::TooLarge;
    read.resize(done);
    bytes = std::move(read);
    return {};
}

bool readSignatureFile(const std::string& path, std::vector<uint8_t>& der, signatureCheck_t& result)
{
    std::vector<uint8_t> bytes;
    int error = 0;
    const plainFileResult_t read = readPlainFile(AT_FDCWD, path, kMaxSignatureSize, bytes, &error);
    switch (read.error) {
    case plainFileError_t::None:
        break;
    case plainFileError_t::Missing:
        return fail(result, signatureStatus_t::Absent, error);
    case plainFileError_t::Unreadable:
        return fail(result, signatureStatus_t::Unreadable, error);
    case plainFileError_t::NotAPlainFile:
    case plainFileError_t::TooLarge:
        return fail(result, signatureStatus_t::SignatureDamaged);
    }
    if (bytes.empty())
        return fail(result, signatureStatus_t::SignatureDamaged);
    der = std::move(bytes);
    return true;
}

// Checks the content of `contentFd`, from its first byte to its end, against a signature in DER
// form. The descriptor stays open and its position does not move. On failure `result` holds the
// reason and, where the signer's certificate was found, the signer.
bool verifyDetached(int contentFd, std::span<const uint8_t> der, const TrustStore& trust, signatureCheck_t& result)
{
    result = signatureCheck_t();
    ERR_clear_error();
    // Clears the queue on every way out, so that no error left here is blamed on a later OpenSSL
    // call.
    const struct Cleanup {
        ~Cleanup() { ERR_clear_error(); }
    } cleanup;

    if (der.empty() || der.size() > kMaxSignatureSize)
        return fail(result, signatureStatus_t::SignatureDamaged);
    BioPtr input(BIO_new_mem_buf(der.data(), int(der.size())));
    CmsPtr cms(input ? d2i_CMS_bio(input.get(), nullptr) : nullptr);
    // It must be signed data without content of its own, since the content to check is the open
    // file.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1)
        return fail(result, signatureStatus_t::SignatureDamaged);
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    if (!signers || sk_CMS_SignerInfo_num(signers) < 1)
        return fail(result, signatureStatus_t::SignatureDamaged);

    // Who signed, from the certificates in the signature or the trust store, before anything
    // else, so that a refusal can still name the signer.
    STACK_OF(X509)* trusted = trust.certificates().stack.get();
    // A failure here costs just the name: CMS_verify looks for the signers again and gives the
    // real verdict.
    if (CMS_set1_signers_certs(cms.get(), trusted, 0) < 0) {
        ERR_clear_error();
    }
    X509* signer = nullptr;
    // The first signer is the one named. The pointer is borrowed from `cms`, and is null if no
    // certificate matched.
    CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(signers, 0), nullptr, &signer, nullptr, nullptr);
    result.signer = identityOf(signer);

    // Declared before the store, and `source` before `content`, because the later ones point to
    // the earlier and must be destroyed first.
    ChainVerdict verdict;
    const StorePtr store = makeStore(trust.certificates(), verdict);
    FileSource source{contentFd, 0, false, 0};
    BioPtr content = openSource(source);
    if (!store || !content)
        return fail(result, signatureStatus_t::SignatureDamaged);

    // CMS_BINARY has the bytes digested as they are, with no conversion of line ends. The null
    // output drops the content once it is digested.
    const int verified = CMS_verify(cms.get(), trusted, store.get(), content.get(), nullptr, CMS_BINARY);
    content.reset();
    // Must come before the verdict: content cut off by a read error gives a wrong digest and would
    // look like a changed package.
    if (source.failed)
        return fail(result, signatureStatus_t::Unreadable, source.error);
    if (verified != 1) {
        result.status = statusForCmsErrors(verdict);
        // The chain's error is passed on just for statuses about the certificate. If the signer's
        // certificate was not found, no chain was built and it stays X509_V_OK.
        if (result.status != signatureStatus_t::PackageChanged && result.status != signatureStatus_t::SignatureDamaged)
            result.certificateError = verdict.error;
        return false;
    }
    result.status = signatureStatus_t::Valid;
    return true;
}

bool checkSignatureFile(int contentFd, const std::string& signaturePath, const TrustStore& trust,
                        signatureCheck_t& result)
{
    // readSignatureFile fills in `result` just when it fails, so values from an earlier check are
    // cleared here.
    result = signatureCheck_t();
    std::vector<uint8_t> der;
    if (!readSignatureFile(signaturePath, der, result))
        return false;
    return verifyDetached(contentFd, der, trust, result);
}

// ---- Signing ----

namespace {

struct PassphraseRequest {
    const PassphraseSource* source = nullptr;
    // Lets the callback ask once; a second request for the same key is refused.
    bool asked = false;
};

// OpenSSL calls this when the key is encrypted. It returns the passphrase's length, or -1 to give
// up, which makes reading the key fail.
int passphraseCallback(char* buffer, int size, int, void* user)
{
    auto* request = static_cast<PassphraseRequest*>(user);
    std::string passphrase;
    if (!request || !request->source || !*request->source || request->asked)
        return -1;
    request->asked = true;
    // A passphrase too long for the buffer is refused, since a shortened one would be a different
    // passphrase.
    if (!(*request->source)(passphrase) || passphrase.size() > size_t(size)) {
        OPENSSL_cleanse(passphrase.data(), passphrase.size());
        return -1;
    }
    std::memcpy(buffer, passphrase.data(), passphrase.size());
    const int length = int(passphrase.size());
    // Wiped with a call the compiler may not drop, so this copy does not linger in freed memory.
    OPENSSL_cleanse(passphrase.data(), passphrase.size());
    return length;
}

// Like fail(), always false; `error` may be null when the caller does not want the reason.
bool signFail(signError_t* error, signError_t code)
{
    if (error)
        *error = code;
    ERR_clear_error();
    return false;
}

} // namespace

// Signs the content of `contentFd` from its first byte. `der` is replaced when all has succeeded
// and is otherwise left as it was.
bool signDetached(int contentFd, const std::string& keyPath, const std::string& certificatePath,
                  const PassphraseSource& passphrase, std::vector<uint8_t>& der, signError_t* error)
{
    ERR_clear_error();
    BioPtr keyFile(BIO_new_file(keyPath.c_str(), "r"));
    PassphraseRequest request{&passphrase, false};
    KeyPtr key(keyFile ? PEM_read_bio_PrivateKey(keyFile.get(), nullptr, passphraseCallback, &request) : nullptr);
    if (!key)
        return signFail(error, signError_t::KeyUnreadable);

    BioPtr certificateFile(BIO_new_file(certificatePath.c_str(), "r"));
    // The first certificate in the file must be the signer's; the loop below reads on from where
    // this stops.
    X509Ptr certificate(certificateFile ? PEM_read_bio_X509(certificateFile.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!certificate)
        return signFail(error, signError_t::CertificateUnreadable);
    // Further certificates in the file (the issuing CA, say) travel with the signature.
    CertStackPtr chain(sk_X509_new_null());
    while (chain) {
        X509Ptr more(PEM_read_bio_X509(certificateFile.get(), nullptr, nullptr, nullptr));
        // The loop ends at the end of the file or at the first entry that cannot be read or added.
        if (!more || sk_X509_push(chain.get(), more.get()) <= 0)
            break;
        more.release();
    }
    ERR_clear_error();
    // Caught here, a key and certificate that do not belong together get an error of their own.
    if (X509_check_private_key(certificate.get(), key.get()) != 1)
        return signFail(error, signError_t::KeyMismatch);

    FileSource source{contentFd, 0, false, 0};
    BioPtr content = openSource(source);
    if (!content || !chain)
        return signFail(error, signError_t::SignFailed);
    // CMS_DETACHED leaves the content out of the signature. Without a streaming flag the content
    // is read and signed within this call, so `content` can go right after.
    CmsPtr cms(CMS_sign(certificate.get(), key.get(), chain.get(), content.get(), CMS_BINARY | CMS_DETACHED));
    content.reset();
    // Tested before `cms`, because a signature made after a failed read could cover just part of
    // the file.
    if (source.failed)
        return signFail(error, signError_t::ContentUnreadable);
    if (!cms)
        return signFail(error, signError_t::SignFailed);

    BioPtr output(BIO_new(BIO_s_mem()));
    if (!output || i2d_CMS_bio(output.get(), cms.get()) != 1)
        return signFail(error, signError_t::SignFailed);
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(output.get(), &bytes);
    if (length <= 0 || !bytes)
        return signFail(error, signError_t::SignFailed);
    // `bytes` points into the memory of `output`, so it is copied before that is freed.
    der.assign(reinterpret_cast<const uint8_t*>(bytes), reinterpret_cast<const uint8_t*>(bytes) + length);
    if (error)
        *error = signError_t::None;
    return true;
}

} // namespace PackageSignature
