// Detached package signatures against certificates made with the openssl command line: each
// kind of refusal is told apart, signatures of either maker (openssl or this library) verify
// with the other, and the content is read through the caller's open file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "package/PackageSignature.h"
#include "support/other_user.h"
#include "support/signing_fixture.h"
#include "support/temp_dir.h"

using namespace PackageSignature;

namespace {

// Signs one package-like file with test certificates and checks what the library says of the
// signature. The certificates, keys and trust folders come from SigningSuite, and the content file
// is made once for the suite. Since the tests share that file, one that needs changed bytes writes
// a copy and leaves the original alone. Most verdicts go through check(), which opens the package
// itself and hands the library a descriptor, the signature's path and a trust store filled from a
// single folder.
class Signatures : public SigningSuite {
protected:
    // Hides the base class's function of the same name, so it has to call that one itself, and
    // first: root comes from the keys made there.
    static void SetUpTestSuite()
    {
        SigningSuite::SetUpTestSuite();
        root = keys->path();
        content = root + "/package.cab";
        std::string bytes;
        // The same bytes on every run. The largest product, 199999 * 7919, is about 1.58 billion
        // and still fits a 32-bit int; for i = 1 the byte is 7919 >> 3 = 989, cut down to 221.
        for (int i = 0; i < 200000; ++i)
            bytes += char((i * 7919) >> 3);
        writeWholeFile(content, bytes);
    }

    // Verifies `signature` over the file at `path` with the trust store of `trustDir`.
    static signatureCheck_t check(const std::string& path, const std::string& signature, const std::string& trustDir)
    {
        // A new store for each call, so certificates from one case cannot vouch for the next.
        TrustStore trust;
        trust.addDirectories({trustDir});
        signatureCheck_t result;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const bool valid = checkSignatureFile(fd, signature, trust, result);
        // The return value and the status must tell the same story, which every test that uses
        // check() thereby confirms too.
        EXPECT_EQ(valid, result.status == signatureStatus_t::Valid);
        ::close(fd);
        return result;
    }

    // Static because SetUpTestSuite() has no test object to store them in. Tests only read them.
    static inline std::string root;
    static inline std::string content;
};

TEST_F(Signatures, EachVerdictFromCertificatesMadeWithOpenssl)
{
    struct Case {
        const char* name;
        const char* signer;
        std::vector<std::string> options; // more openssl cms -sign options
        // What is done to the files once they are signed; NoSignature skips the signing instead.
        enum { AsSigned, OneByteChanged, SignatureLastByte, SignatureTruncated, NotDer, NoSignature } damage;
        const char* trust; // folder of the fixture
        signatureStatus_t expected;
    };
    // With signed attributes the signature covers a digest of the content, with -noattr the
    // content itself, so a changed byte is noticed in different places yet must give the same
    // verdict. With -nocerts the signer's certificate has to come from the trust store:
    // "maker-only" holds it, whereas the CA alone in "trusted" cannot supply it, hence Untrusted.
    const Case cases[] = {
        {"valid", "maker", {}, Case::AsSigned, "trusted", signatureStatus_t::Valid},
        {"valid without signed attributes", "maker", {"-noattr"}, Case::AsSigned, "trusted", signatureStatus_t::Valid},
        {"maker's certificate trusted directly", "maker", {}, Case::AsSigned, "maker-only", signatureStatus_t::Valid},
        {"certificate left out, maker trusted", "maker", {"-nocerts"}, Case::AsSigned, "maker-only", signatureStatus_t::Valid},
        {"certificate left out, only the CA trusted", "maker", {"-nocerts"}, Case::AsSigned, "trusted", signatureStatus_t::Untrusted},
        {"one byte changed after signing", "maker", {}, Case::OneByteChanged, "trusted", signatureStatus_t::PackageChanged},
        {"one byte changed, no signed attributes", "maker", {"-noattr"}, Case::OneByteChanged, "trusted", signatureStatus_t::PackageChanged},
        {"untrusted signer", "stranger", {}, Case::AsSigned, "trusted", signatureStatus_t::Untrusted},
        {"empty trust store", "maker", {}, Case::AsSigned, "empty-trust", signatureStatus_t::Untrusted},
        {"expired certificate", "expired", {}, Case::AsSigned, "trusted", signatureStatus_t::Expired},
        {"certificate not yet valid", "future", {}, Case::AsSigned, "trusted", signatureStatus_t::NotYetValid},
        {"no code-signing purpose", "mailonly", {}, Case::AsSigned, "trusted", signatureStatus_t::NotForCodeSigning},
        {"signature value damaged", "maker", {}, Case::SignatureLastByte, "trusted", signatureStatus_t::SignatureDamaged},
        {"signature file cut short", "maker", {}, Case::SignatureTruncated, "trusted", signatureStatus_t::SignatureDamaged},
        {"signature file not DER", "maker", {}, Case::NotDer, "trusted", signatureStatus_t::SignatureDamaged},
        {"no signature file", "maker", {}, Case::NoSignature, "trusted", signatureStatus_t::Absent},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own package and signature names, so "no signature file" cannot come
        // upon one left by an earlier case.
        const std::string package = root + "/case" + std::to_string(n) + ".cab";
        const std::string signature = signaturePathFor(package);
        ++n;
        writeWholeFile(package, readWholeFile(content));
        if (c.damage != Case::NoSignature) {
            ASSERT_TRUE(fixture->sign(package, c.signer, signature, c.options)) << fixture->lastError;
        }
        // The damage has to come after signing; done before, the signature would simply cover the
        // changed bytes.
        if (c.damage == Case::OneByteChanged) {
            std::string bytes = readWholeFile(package);
            // Flips one bit in the middle, at byte 100000 of 200000. The size stays the same, so
            // only the content's digest can give the change away.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            writeWholeFile(package, bytes);
        } else if (c.damage == Case::SignatureLastByte) {
            std::string bytes = readWholeFile(signature);
            // The last bytes of the file belong to the signature value. XOR with a nonzero number
            // is sure to change the byte, while the DER lengths stay right: the file still parses
            // and only the value is wrong.
            bytes.back() = char(bytes.back() ^ 0x5A);
            writeWholeFile(signature, bytes);
        } else if (c.damage == Case::SignatureTruncated) {
            const std::string bytes = readWholeFile(signature);
            // The outer DER length now promises 20 bytes more than the file has.
            writeWholeFile(signature, bytes.substr(0, bytes.size() - 20));
        } else if (c.damage == Case::NotDer) {
            // PEM armour where DER is expected: the first byte is a dash, not the 0x30 that opens
            // a DER sequence.
            writeWholeFile(signature, "-----BEGIN PKCS7-----\nnot a signature\n-----END PKCS7-----\n");
        }
        const signatureCheck_t result = check(package, signature, fixture->path(c.trust));
        // Compared as ints so that a failure prints readable numbers; a scoped enum has no printed
        // form of its own.
        EXPECT_EQ(int(result.status), int(c.expected));
        // For these four verdicts the signer must be named even when the package is refused, so
        // that a user can be told whose certificate has expired or whose package was changed.
        if (c.expected == signatureStatus_t::Valid || c.expected == signatureStatus_t::Expired
            || c.expected == signatureStatus_t::NotYetValid || c.expected == signatureStatus_t::PackageChanged) {
            EXPECT_TRUE(result.signer.known);
            EXPECT_EQ(result.signer.fingerprint, fixture->fingerprint(c.signer));
        }
    }
}

TEST_F(Signatures, TheSignerIsNamedByCommonNameOrganisationAndFingerprint)
{
    const std::string signature = root + "/named.p7s";
    ASSERT_TRUE(fixture->sign(content, "maker", signature));
    const signatureCheck_t result = check(content, signature, fixture->trustDir());
    ASSERT_EQ(int(result.status), int(signatureStatus_t::Valid));
    EXPECT_EQ(result.signer.commonName, "Pellix Firmware");
    EXPECT_EQ(result.signer.organisation, "Varno Test Ltd");
    // 32 bytes of two hex digits each, with one separator between neighbours: 32 * 3 - 1 = 95
    // characters.
    EXPECT_EQ(result.signer.fingerprint.size(), 32u * 3 - 1);
    EXPECT_EQ(result.signer.fingerprint, fixture->fingerprint("maker"));
    // Zero is OpenSSL's X509_V_OK.
    EXPECT_EQ(result.certificateError, 0);
}

TEST_F(Signatures, OurSignaturesVerifyWithOpensslAndOurs)
{
    const int fd = ::open(content.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> der;
    // Starts as a failure, so that None afterwards shows that a successful call sets it.
    signError_t error = signError_t::SignFailed;
    // The empty passphrase source is enough because maker.key is not encrypted.
    ASSERT_TRUE(signDetached(fd, fixture->path("maker.key"), fixture->path("maker.pem"), {}, der, &error));
    EXPECT_EQ(error, signError_t::None);
    ::close(fd);
    const std::string signature = root + "/ours.p7s";
    writeWholeFile(signature, std::string(der.begin(), der.end()));
    // OpenSSL judges first: if signing and checking shared a mistake, our own check alone would
    // still pass.
    EXPECT_TRUE(fixture->opensslVerifies(content, signature, fixture->path("ca.pem"))) << fixture->lastError;
    EXPECT_EQ(int(check(content, signature, fixture->trustDir()).status), int(signatureStatus_t::Valid));

    // Another file: openssl refuses, and so do we.
    const std::string other = root + "/other.cab";
    // The same bytes with one more at the end, so a check that stopped at the signed length would
    // wrongly accept it.
    writeWholeFile(other, readWholeFile(content) + "x");
    EXPECT_FALSE(fixture->opensslVerifies(other, signature, fixture->path("ca.pem")));
    EXPECT_EQ(int(check(other, signature, fixture->trustDir()).status), int(signatureStatus_t::PackageChanged));
}

TEST_F(Signatures, SigningRefusesAWrongKeyOrMissingFiles)
{
    const int fd = ::open(content.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Case {
        const char* name;
        std::string key;
        std::string certificate;
        signError_t expected;
    };
    // A file that is missing and one that holds the wrong kind of PEM block give the same error,
    // which names the argument at fault. KeyMismatch needs both files to be readable: each is fine
    // by itself, but they do not belong together.
    const Case cases[] = {
        {"key of another certificate", fixture->path("stranger.key"), fixture->path("maker.pem"), signError_t::KeyMismatch},
        {"no key file", fixture->path("missing.key"), fixture->path("maker.pem"), signError_t::KeyUnreadable},
        {"a certificate given as key", fixture->path("maker.pem"), fixture->path("maker.pem"), signError_t::KeyUnreadable},
        {"no certificate file", fixture->path("maker.key"), fixture->path("missing.pem"), signError_t::CertificateUnreadable},
        {"a key given as certificate", fixture->path("maker.key"), fixture->path("maker.key"), signError_t::CertificateUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand to show that a failed call leaves the caller's output as it was.
        std::vector<uint8_t> der{1, 2, 3};
        signError_t error = signError_t::None;
        EXPECT_FALSE(signDetached(fd, c.key, c.certificate, {}, der, &error));
        EXPECT_EQ(int(error), int(c.expected));
        EXPECT_EQ(der, (std::vector<uint8_t>{1, 2, 3}));
    }
    ::close(fd);
}

TEST_F(Signatures, AnEncryptedKeyAsksForItsPassphrase)
{
    const std::string key = root + "/encrypted.key";
    // Makes an encrypted copy of the maker's key; the plain one stays as it is for the other
    // tests.
    ASSERT_EQ(runProgram(root, {SigningFixture::opensslPath(), "pkey", "-in", fixture->path("maker.key"), "-aes256",
                                "-passout", "pass:open sesame", "-out", key})
                  .status,
              0);
    const int fd = ::open(content.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Case {
        const char* name;
        bool given;
        std::string passphrase;
        bool signs;
    };
    const Case cases[] = {
        {"right passphrase", true, "open sesame", true},
        {"wrong passphrase", true, "open barley", false},
        {"none given", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        // The source hands over the passphrase through its argument, and its return value says
        // whether there is one at all. False means that none was given, which is not the same as
        // an empty passphrase.
        const PassphraseSource source = [&](std::string& passphrase) {
            ++asked;
            passphrase = c.passphrase;
            return c.given;
        };
        std::vector<uint8_t> der;
        signError_t error = signError_t::None;
        EXPECT_EQ(signDetached(fd, key, fixture->path("maker.pem"), source, der, &error), c.signs);
        // Asked exactly once, also after a wrong answer: signDetached() does not repeat the
        // question, so asking again is up to the caller.
        EXPECT_EQ(asked, 1);
        // A wrong passphrase and a missing one are not told apart from a key that cannot be read.
        EXPECT_EQ(int(error), int(c.signs ? signError_t::None : signError_t::KeyUnreadable));
    }
    ::close(fd);
}

TEST_F(Signatures, TheContentIsReadThroughTheOpenFileAndItsPositionKept)
{
    const std::string package = root + "/held.cab";
    const std::string signature = signaturePathFor(package);
    writeWholeFile(package, readWholeFile(content));
    ASSERT_TRUE(fixture->sign(package, "maker", signature));

    const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Any position but the start will do. The signature covers the whole file, so the check must
    // read from byte 0 whatever the position, and the caller must find the position unchanged.
    ASSERT_EQ(::lseek(fd, 1234, SEEK_SET), 1234);
    // The name now leads to other bytes; the open file is still what was signed.
    const std::string replacement = root + "/replacement.cab";
    writeWholeFile(replacement, readWholeFile(content) + "evil");
    // Has to be a rename. Writing to the package by name would change the very file that fd holds,
    // while a rename only moves the name and leaves the signed bytes reachable through fd.
    ASSERT_EQ(::rename(replacement.c_str(), package.c_str()), 0);

    TrustStore trust;
    trust.addDirectories({fixture->trustDir()});
    signatureCheck_t result;
    EXPECT_TRUE(checkSignatureFile(fd, signature, trust, result));
    // Moving by 0 from the current position only reports it.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1234);
    ::close(fd);

    // Opened afresh by name, the replacement is refused.
    EXPECT_EQ(int(check(package, signature, fixture->trustDir()).status), int(signatureStatus_t::PackageChanged));
}

TEST_F(Signatures, TheTrustStoreReadsPemFilesOfItsFoldersOnly)
{
    const std::string folder = root + "/mixed-trust";
    ::mkdir(folder.c_str(), 0700);
    writeWholeFile(folder + "/ca.crt", readWholeFile(fixture->path("ca.pem")));
    // Two certificates in one file, both of which must count.
    writeWholeFile(folder + "/both.pem", readWholeFile(fixture->path("maker.pem")) + readWholeFile(fixture->path("other-ca.pem")));
    // A proper certificate under a name the store does not read. Were it read, the count below
    // would be 4.
    writeWholeFile(folder + "/notes.txt", readWholeFile(fixture->path("stranger.pem")));
    writeWholeFile(folder + "/garbage.pem", "not a certificate\n");
    ::mkdir((folder + "/sub.pem").c_str(), 0700);

    TrustStore trust;
    // A folder that does not exist is passed over without being listed as unreadable.
    trust.addDirectories({folder, root + "/no-such-folder"});
    // One from ca.crt and two from both.pem.
    EXPECT_EQ(trust.certificateCount(), 3u);
    // Only garbage.pem is reported. notes.txt is left out for its name, and sub.pem is a folder in
    // spite of its name.
    EXPECT_EQ(trust.unreadableFiles(), (std::vector<std::string>{folder + "/garbage.pem"}));
}

TEST_F(Signatures, ASignatureFileTooLargeOrNotAFileIsDamaged)
{
    struct Case {
        const char* name;
        std::string path;
        signatureStatus_t expected;
    };
    const std::string large = root + "/large.p7s";
    // One byte over the limit, and filled with the byte that opens a DER sequence, so that the
    // start of the file does not look wrong.
    writeWholeFile(large, std::string(kMaxSignatureSize + 1, '\x30'));
    const std::string empty = root + "/empty.p7s";
    writeWholeFile(empty, "");
    // Absent is kept for a path where nothing lies. Whatever is there but cannot be used counts as
    // damaged, so it is not mistaken for an unsigned package.
    const Case cases[] = {
        {"larger than any signature", large, signatureStatus_t::SignatureDamaged},
        {"empty", empty, signatureStatus_t::SignatureDamaged},
        {"a folder", root + "/trusted", signatureStatus_t::SignatureDamaged},
        {"missing", root + "/none.p7s", signatureStatus_t::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> der;
        signatureCheck_t result;
        // Called directly and not through check(), so no package or trust store has a part in the
        // result.
        EXPECT_FALSE(readSignatureFile(c.path, der, result));
        EXPECT_EQ(int(result.status), int(c.expected));
    }
}

// What lies where a signature or a trusted certificate is read may be anything: a FIFO (which
// would hold a blocking open for ever), a link, a file of any size. Only a regular file, reached
// without following a link, of a bounded size, is read; nothing waits.
TEST_F(Signatures, ASignatureOrCertificateThatIsNoPlainFileNeverHoldsTheCheck)
{
    const std::string at = root + "/not-plain";
    ::mkdir(at.c_str(), 0700);
    const std::string good = at + "/good.p7s";
    ASSERT_TRUE(fixture->sign(content, "maker", good)) << fixture->lastError;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        signatureStatus_t expected;
    };
    // Two of these lead to a signature that would verify: the link points at it and the long file
    // begins with it. They are refused for what they are, not for what they hold. The link to
    // nowhere counts as damaged and not as absent, since the link itself is there.
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, signatureStatus_t::SignatureDamaged},
        {"a link to a valid signature", [&](const std::string& path) { ::symlink(good.c_str(), path.c_str()); },
         signatureStatus_t::SignatureDamaged},
        {"a valid signature with more than any signature after it",
         [&](const std::string& path) { writeWholeFile(path, readWholeFile(good) + std::string(kMaxSignatureSize, '\0')); },
         signatureStatus_t::SignatureDamaged},
        {"a link to nowhere", [](const std::string& path) { ::symlink("gone.p7s", path.c_str()); },
         signatureStatus_t::SignatureDamaged},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for every case, because mkfifo and symlink fail where something already
        // exists.
        const std::string path = at + "/" + std::to_string(n++) + ".p7s";
        c.make(path);
        signatureCheck_t result;
        // The check runs inside the helper, which reports whether it ended without anyone opening
        // the FIFO for writing; the verdict comes out through the captured result.
        EXPECT_TRUE(endsWithoutAWriter(path, [&] { result = check(content, path, fixture->trustDir()); }))
            << "the check waited for a writer";
        EXPECT_EQ(int(result.status), int(c.expected));
    }
    // The counterpart: the same signature, reached as a plain file, is valid, so the refusals
    // above do not come from the signature.
    EXPECT_EQ(int(check(content, good, fixture->trustDir()).status), int(signatureStatus_t::Valid));

    // The same in a trust folder: none of these is read, each is named.
    const std::string trust = at + "/trusted";
    ::mkdir(trust.c_str(), 0700);
    const std::string ca = readWholeFile(fixture->path("ca.pem"));
    ASSERT_EQ(::mkfifo((trust + "/fifo.pem").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fixture->path("ca.pem").c_str(), (trust + "/link.pem").c_str()), 0);
    // Begins with a certificate that could be read; only the line breaks after it take the file
    // over the limit.
    writeWholeFile(trust + "/large.crt", ca + std::string(kMaxCertificateFileSize, '\n'));
    TrustStore store;
    EXPECT_TRUE(endsWithoutAWriter(trust + "/fifo.pem", [&] { store.addDirectories({trust}); }))
        << "the trust store waited for a writer";
    EXPECT_EQ(store.certificateCount(), 0u);
    // Expected by name and not in the order they were made, in which the link came before the
    // large file.
    EXPECT_EQ(store.unreadableFiles(),
              (std::vector<std::string>{trust + "/fifo.pem", trust + "/large.crt", trust + "/link.pem"}));
    // A file added by itself must not wait either, and here the refusal shows in the return value.
    TrustStore one;
    EXPECT_TRUE(endsWithoutAWriter(trust + "/fifo.pem", [&] { EXPECT_FALSE(one.addFile(trust + "/fifo.pem")); }));
}

// A CA must say it is one in its basic constraints, wherever it is on the chain: a certificate
// that only its key usage (keyCertSign) calls a CA issues nothing, trusted or not.
TEST_F(Signatures, ACaWithoutBasicConstraintsIssuesNothing)
{
    const std::string at = root + "/key-usage-ca";
    ::mkdir(at.c_str(), 0700);
    // A second set of keys in its own folder, so the CA made here stays out of the trust folders
    // the other tests use. The folder must be set before anything is made.
    SigningFixture own;
    own.dir = at;
    ASSERT_TRUE(own.makeKeyUsageOnlyCa("kus-ca", "Key Usage Only CA")) << own.lastError;
    ASSERT_TRUE(own.issue("kus-maker", "kus-ca", "Pellix Firmware", "Varno Test Ltd", "code_ext", {"-days", "30"}))
        << own.lastError;
    const std::string trust = at + "/trusted";
    ::mkdir(trust.c_str(), 0700);
    // The CA goes into the trust folder itself, so what follows cannot be put down to an issuer
    // that was not found.
    writeWholeFile(trust + "/kus-ca.pem", readWholeFile(own.path("kus-ca.pem")));
    const std::string makerOnly = at + "/maker-only";
    ::mkdir(makerOnly.c_str(), 0700);
    writeWholeFile(makerOnly + "/kus-maker.pem", readWholeFile(own.path("kus-maker.pem")));

    const std::string signature = at + "/package.p7s";
    ASSERT_TRUE(own.sign(content, "kus-maker", signature)) << own.lastError;
    const signatureCheck_t anchored = check(content, signature, trust);
    EXPECT_EQ(int(anchored.status), int(signatureStatus_t::Untrusted));
    // The reason matters as much as the verdict: an issuer missing from the store would be
    // Untrusted as well, but with another error.
    EXPECT_EQ(anchored.certificateError, X509_V_ERR_INVALID_CA);
    // The signer is named here too, although the chain is refused.
    EXPECT_EQ(anchored.signer.commonName, "Pellix Firmware");
    // The maker's own certificate trusted directly needs no CA.
    EXPECT_EQ(int(check(content, signature, makerOnly).status), int(signatureStatus_t::Valid));
}

} // namespace
