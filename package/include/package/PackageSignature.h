#pragma once

// Detached signatures of update packages: a CMS (PKCS#7) SignedData in DER beside the package
// ("NAME.p7s"), over the package's bytes exactly as they are, made with an X.509 certificate
// for code signing. Anyone can check one with OpenSSL's own command line; this is the same
// check, with the verdict as a code and the signer's identity as data. Nothing here prints.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sdk/result.h"

namespace PackageSignature {

// ---- Files from outside ----

// Why a file someone else may have put in place (a signature, a trusted certificate, the
// administrator's settings) was not read.
enum class plainFileError_t : int {
    None = 0,
    Missing,       // there is no such file: open says ENOENT (the name, or a folder on the way)
    NotAPlainFile, // a symbolic link, a FIFO, a device, a socket or a folder
    TooLarge,      // larger than the caller's bound
    Unreadable,    // any other failure to look at it or read it (errno in systemError)
};
using plainFileResult_t = VarnoSDK::Result<plainFileError_t>;

// Reads the whole of `path` (relative to the open folder `directory`, or AT_FDCWD) into
// `bytes` when it is a regular file of at most `maxSize` bytes. It is opened without blocking
// and without following a symbolic link in its last name, and its type and size are taken from
// the open file, so that a FIFO, a device or a link put there cannot hold the program or send
// it elsewhere. `systemError`, when given, gets the errno behind Missing and Unreadable.
plainFileResult_t readPlainFile(int directory, const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes,
                                int* systemError = nullptr);

// Why a signature was accepted or not.
enum class signatureStatus_t : int {
    Valid = 0,         // made over these bytes by a trusted, current code-signing certificate
    Absent,            // no signature file beside the package
    PackageChanged,    // the bytes signed are not the package's bytes
    SignatureDamaged,  // not a well-formed detached signature, or its signature value is wrong
    Unreadable,        // the signature file or the package could not be read (systemError)
    Untrusted,         // the signer's certificate does not lead to a trusted certificate
    Expired,           // a certificate of the chain is past its end of validity
    NotYetValid,       // a certificate of the chain is not valid yet
    NotForCodeSigning, // a certificate of the chain is not meant for code signing
};

// Who signed, as the signer's certificate says (text from the signature itself: untrusted until
// the status is Valid, and to be escaped before it reaches a terminal).
struct signerIdentity_t {
    bool known = false;       // false: no signer certificate was found
    std::string commonName;   // subject CN, UTF-8; empty when absent
    std::string organisation; // subject O, UTF-8; empty when absent
    std::string fingerprint;  // SHA-256 of the certificate's DER, upper-case hex pairs joined by ':'
};

struct signatureCheck_t {
    signatureStatus_t status = signatureStatus_t::Absent;
    signerIdentity_t signer;
    int certificateError = 0; // OpenSSL's X509_V_ERR_* code behind a certificate refusal
    int systemError = 0;      // errno behind Unreadable
};

// A signature file larger than this is not one.
constexpr size_t kMaxSignatureSize = 1024 * 1024;
// A file of trusted certificates larger than this is not read (a few hundred CAs fit).
constexpr size_t kMaxCertificateFileSize = 1024 * 1024;

// The signature file of a package: the package's path with ".p7s" appended.
std::string signaturePathFor(const std::string& packagePath);

// The certificates a signature may lead to: makers' code-signing certificates, or the CAs that
// issue them. Each trusted certificate ends a chain, whether it is self-signed or not.
class TrustStore {
public:
    TrustStore();
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    // Adds every PEM certificate in the regular files named *.pem or *.crt of each directory
    // (not recursively; a missing directory adds nothing; folders are passed over). A file
    // that holds no certificate, cannot be read, is larger than kMaxCertificateFileSize or is
    // not a regular file (a symbolic link is not followed, a FIFO is never waited on) is
    // listed in unreadableFiles() and skipped.
    void addDirectories(const std::vector<std::string>& directories);
    // Adds the PEM certificates of one file, read as readPlainFile reads; false (and listed)
    // when it holds none.
    [[nodiscard]] bool addFile(const std::string& path);

    size_t certificateCount() const;
    const std::vector<std::string>& unreadableFiles() const { return mUnreadable; }

    struct Certificates;
    const Certificates& certificates() const { return *mCertificates; }

private:
    std::unique_ptr<Certificates> mCertificates;
    std::vector<std::string> mUnreadable;
};

// Reads a signature file as readPlainFile does. True with its bytes. False with result.status
// Absent (no such file), Unreadable (result.systemError says why) or SignatureDamaged (not a
// regular file of 1 to kMaxSignatureSize bytes: a symbolic link, a FIFO, a folder, an empty or
// an oversized file).
[[nodiscard]] bool readSignatureFile(const std::string& path, std::vector<uint8_t>& der, signatureCheck_t& result);

// Checks `der` as a detached signature over every byte of the open file `contentFd`, read with
// pread from offset 0 to the file's end: the descriptor's position is left as it was, so the
// same open file is what a later reader sees. A certificate is for code signing when its
// extended key usage names code signing (and its key usage, if any, digital signatures); every
// CA on the way, the trusted one at the end included, must say so in its basic constraints
// (CA:TRUE; a key usage that allows certificate signing alone does not make a CA) and, if it
// limits its extended key usage, allow code signing.
// True when Valid; false with the reason in result.status. The signer's identity is filled
// whenever its certificate is in the signature or the trust store, even when refused.
[[nodiscard]] bool verifyDetached(int contentFd, std::span<const uint8_t> der, const TrustStore& trust,
                                  signatureCheck_t& result);

// readSignatureFile and verifyDetached together; result.status Absent when there is no file.
[[nodiscard]] bool checkSignatureFile(int contentFd, const std::string& signaturePath, const TrustStore& trust,
                                      signatureCheck_t& result);

// Why signing failed.
enum class signError_t : int {
    None = 0,
    KeyUnreadable,         // the private key file cannot be read or parsed (or its passphrase is wrong)
    CertificateUnreadable, // the certificate file cannot be read or holds no PEM certificate
    KeyMismatch,           // the key is not the certificate's
    ContentUnreadable,     // the package could not be read to its end
    SignFailed,            // OpenSSL could not make or encode the signature
};

// Asked for the passphrase of an encrypted private key; false: none given.
using PassphraseSource = std::function<bool(std::string& passphrase)>;

// Makes a detached signature in DER over every byte of the open file `contentFd` (read with
// pread, position untouched) with the PEM key and certificate (further PEM certificates in the
// certificate file, such as the issuing CA, travel in the signature). The signer's certificate
// travels in the signature; the signed attributes carry the signing time. False with `error`
// set, `der` untouched.
[[nodiscard]] bool signDetached(int contentFd, const std::string& keyPath, const std::string& certificatePath,
                                const PassphraseSource& passphrase, std::vector<uint8_t>& der, signError_t* error = nullptr);

} // namespace PackageSignature
