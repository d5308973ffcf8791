// pellixctl and signed packages, end to end: the built binary against a throwaway CA and makers'
// certificates made with the openssl command line. Verify and inspect report each verdict;
// update and reset refuse an invalid signature (and an unsigned package where signatures are
// required) with their own exit status and the disk image as it was; package sign writes what
// openssl verifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

#include <nlohmann/json.hpp>

#include "support/signing_fixture.h"
#include "support/temp_dir.h"
#include "support/test_packages.h"
#include "package/PackageFormat.h"

namespace {

// HelpNamesTheSignatureStatusAndOptions has the same 8 written into the help text it expects, so
// the two have to change together.
constexpr int kExitSignature = 8;

// The match is exact, spaces and capitals included, so an expected text has to carry the column
// padding that pellixctl prints.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// What a signature case does to the package and its signature.
enum class Damage { None, OneByteChanged, SignatureValueChanged, SignatureCutShort, Unsigned };

// Each test gets its own folder, disk image and freshly built package, while keys, certificates
// and the openssl calls come through `fixture`. SetUp leaves the package unsigned: a test calls
// prepare, signs for itself, or runs `package sign`.
class PellixctlSignatures : public SigningSuite {
protected:
    // The package is built by pellixctl itself, so a broken `package create` fails here. A fatal
    // failure in SetUp keeps the test body from running, and no signature check then reports a
    // misleading result.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        disk = dir.file("disk.img");
        package = dir.file("update.cab");
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        // Built as a maker builds it, so that verify finds every entry complete.
        const std::pair<const char*, int> images[] = {{"LinuxKernel", 70000}, {"RootFS", 20480}, {"LogOn", 3000},
                                                      {"ConfLog", 1536}};
        // The verify test expects "version 1.3, 4 images", so this version and the number of
        // entries in the table above are part of its expectation.
        std::vector<std::string> create{"package", "create", package, "--version", "1.3"};
        int seed = 1;
        for (const auto& [tag, length] : images) {
            // The .bin files stay in the folder after the package is made:
            // TheSignatureCoversTheReleaseNotes builds its second package from them and relies on
            // these names.
            const std::string file = dir.file(std::string(tag) + ".bin");
            // The seeds run from 1 to 4 in the order of the table, so each image is made from a
            // seed of its own.
            const QByteArray bytes = patternBytes(length, seed++);
            // The length is passed along because the pattern is binary: built from the pointer
            // alone, the string would end at the first zero byte.
            writeWholeFile(file, std::string(bytes.constData(), size_t(bytes.size())));
            create.push_back(std::string(tag) + "=" + file);
        }
        const RunResult made = run(create);
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // Signs the package with openssl as certificate `signer`, then damages as told.
    void prepare(const std::string& signer, Damage damage)
    {
        // The commands are given only the package's path and look for the signature at that path
        // plus .p7s, so it has to be written under this name.
        const std::string signature = package + ".p7s";
        // Tests call prepare repeatedly on one package, so the signature of the previous case goes
        // first. For Unsigned that is the whole job; a file that is not there is no error.
        std::filesystem::remove(signature);
        if (damage == Damage::Unsigned)
            return;
        // The package is signed as it is now and damaged only afterwards. A byte changed by an
        // earlier call is therefore covered by the new signature, and the certificate cases that
        // follow are still judged by their certificate.
        ASSERT_TRUE(fixture->sign(package, signer, signature)) << fixture->lastError;
        if (damage == Damage::OneByteChanged) {
            // A byte of the first image's compressed data: the package still opens.
            std::string bytes = readWholeFile(package);
            // XOR with 1 is sure to change the byte, and a second call puts it back. The package
            // is not restored in between, so after an odd number of such calls it differs from the
            // one SetUp built; a case that needs it whole has to run earlier.
            bytes[100] = char(bytes[100] ^ 0x01);
            writeWholeFile(package, bytes);
        } else if (damage == Damage::SignatureValueChanged) {
            std::string bytes = readWholeFile(signature);
            // XOR with a value other than zero cannot leave the byte as it was, so this signature
            // differs from the one openssl wrote on every run.
            bytes.back() = char(bytes.back() ^ 0x5A);
            writeWholeFile(signature, bytes);
        } else if (damage == Damage::SignatureCutShort) {
            const std::string bytes = readWholeFile(signature);
            // Half is kept, rounded down: a signature of 2001 bytes becomes its first 1000, so the
            // file exists and has content but ends early.
            writeWholeFile(signature, bytes.substr(0, bytes.size() / 2));
        }
    }

    // Runs the built pellixctl with the test's folder. Tests that depend on environment variables
    // pass them as the first member of the options.
    RunResult run(const std::vector<std::string>& args, const RunOptions& options = {})
    {
        return runPellixctl(dir.path(), args, options);
    }

    // Builds the arguments of a command that writes to the disk image, with the extra options
    // last. For example, update("reset", {"--require-signature"}) gives --emulate <disk> reset
    // --package <package> --yes --require-signature.
    std::vector<std::string> update(const std::string& command, std::vector<std::string> more = {}) const
    {
        std::vector<std::string> args{"--emulate", disk, command, "--package", package, "--yes"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // With this folder a package signed as "maker" is accepted and one signed as "stranger" is
    // untrusted; the tables below rest on that difference.
    std::string trust() const { return fixture->trustDir(); }

    TempDir dir;
    std::string disk;
    // Its signature belongs beside it, at this path plus .p7s. Tests that place one without
    // prepare put that name together themselves.
    std::string package;
};

// One row serves two tests. The refusal test looks for the reason after "signature refused: ", the
// verdict test looks for it after "INVALID: " and compares the keyword with the JSON.
struct RefusalCase {
    const char* name;
    const char* signer;
    Damage damage;
    const char* reason;  // words on standard error
    const char* keyword; // the JSON reason
};

// Each row has one thing wrong, so the reason can come from nothing else: the certificate rows
// carry an undamaged signature, and the damage rows use the good certificate. A changed signature
// value and a shortened file share one verdict, unlike a changed package.
const RefusalCase kRefusals[] = {
    {"one byte changed after signing", "maker", Damage::OneByteChanged, "the package was changed after it was signed",
     "package-changed"},
    {"untrusted signer", "stranger", Damage::None, "the signer's certificate is not trusted", "untrusted"},
    {"expired certificate", "expired", Damage::None, "the signer's certificate has expired", "expired"},
    {"certificate not yet valid", "future", Damage::None, "the signer's certificate is not valid yet", "not-yet-valid"},
    {"no code-signing purpose", "mailonly", Damage::None, "the signer's certificate is not meant for code signing",
     "not-for-code-signing"},
    {"signature value damaged", "maker", Damage::SignatureValueChanged, "the signature is damaged", "signature-damaged"},
    {"signature file cut short", "maker", Damage::SignatureCutShort, "the signature is damaged", "signature-damaged"},
};

TEST_F(PellixctlSignatures, UpdateAndResetRefuseAnInvalidSignatureWithTheDiskUnchanged)
{
    // Seven cases with two commands make 14 runs on one disk image. It is never rebuilt, since
    // each run has to leave it as it was.
    for (const RefusalCase& c : kRefusals) {
        for (const char* command : {"update", "reset"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            // Called for each command, not once for each case. In the changed-byte case, update
            // gets the flipped byte and reset gets it flipped back, yet both are refused: each
            // signature was made just before its flip, so it never matches the bytes on disk.
            prepare(c.signer, c.damage);
            const QByteArray before = diskDigest(disk);
            const RunResult r = run(update(command, {"--trust-dir", trust()}));
            EXPECT_EQ(r.status, kExitSignature) << r.out << r.err;
            EXPECT_TRUE(contains(r.err, std::string("signature refused: ") + c.reason)) << r.err;
            EXPECT_TRUE(contains(r.err, "nothing was written")) << r.err;
            // A run that writes ends with "Operation complete" on standard output, so no trace of
            // the word may appear when the signature is refused.
            EXPECT_FALSE(contains(r.out, "Operation")) << r.out;
            EXPECT_EQ(diskDigest(disk), before);
        }
    }
}

TEST_F(PellixctlSignatures, AnOpensslSignedPackageUpdatesAndNamesItsSigner)
{
    prepare("maker", Damage::None);
    const QByteArray before = diskDigest(disk);
    const RunResult r = run(update("update", {"--trust-dir", trust()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The signer is shown as common name, organisation in brackets, then the certificate's
    // SHA-256. The JSON output gives the same three as separate fields, which
    // VerifyAndInspectReportEachVerdict checks.
    EXPECT_TRUE(contains(r.out, "package signed by Pellix Firmware (Varno Test Ltd), SHA-256 " + fixture->fingerprint("maker")))
        << r.out;
    EXPECT_TRUE(contains(r.out, "Operation complete")) << r.out;
    EXPECT_FALSE(contains(r.err, "unsigned")) << r.err;
    // This also shows that the digest reacts to an update; without that, the equal digests in the
    // refusal tests would prove nothing.
    EXPECT_NE(diskDigest(disk), before);

    // Required signatures change nothing for a signed package; the trust folder may also come
    // from the environment.
    const RunResult again = run(update("reset", {"--require-signature"}), RunOptions{{"PELLIX_TRUST_DIR=" + trust()}, ""});
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(PellixctlSignatures, UnsignedUpdatesAsBeforeMarkedUnlessSignaturesAreRequired)
{
    prepare("", Damage::Unsigned);
    // One digest serves the two refused runs and the accepted run after them. The accepted run has
    // to stay last, because it changes the disk.
    const QByteArray before = diskDigest(disk);
    for (const char* command : {"update", "reset"}) {
        SCOPED_TRACE(command);
        const RunResult refused = run(update(command, {"--trust-dir", trust(), "--require-signature"}));
        EXPECT_EQ(refused.status, kExitSignature) << refused.err;
        EXPECT_TRUE(contains(refused.err, "the package is not signed and signatures are required")) << refused.err;
        EXPECT_EQ(diskDigest(disk), before);
    }

    // The same package and trust folder as above, without --require-signature: that option alone
    // turns the refusal into a warning.
    const RunResult accepted = run(update("update", {"--trust-dir", trust()}));
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    // The warning goes to standard error and the progress to standard output, so a script that
    // reads only the output does not see the warning.
    EXPECT_TRUE(contains(accepted.err, "warning: " + package + " is an unsigned package")) << accepted.err;
    EXPECT_TRUE(contains(accepted.out, "Operation complete")) << accepted.out;
    EXPECT_NE(diskDigest(disk), before);
}

TEST_F(PellixctlSignatures, VerifyAndInspectReportEachVerdict)
{
    struct Case {
        const char* name;
        const char* signer;
        Damage damage;
        // The exit status of verify. Inspect ends with 0 in every case, since it reports a verdict
        // without acting on it.
        int status;
        const char* line; // the signature line of verify and inspect
        const char* keyword;
    };
    // These two come first because verify has to find the package whole for status 0, and the
    // changed-byte row added below leaves its byte changed for the rows after it. Those all expect
    // a refusal, so they can live with that.
    std::vector<Case> cases = {
        {"valid", "maker", Damage::None, 0, "valid: Pellix Firmware (Varno Test Ltd), SHA-256 ", "valid"},
        {"absent", "", Damage::Unsigned, 0, "none: unsigned package", "absent"},
    };
    // The refusal rows are reused, so a new verdict added to kRefusals is checked here as well as
    // with update and reset.
    for (const RefusalCase& r : kRefusals)
        cases.push_back({r.name, r.signer, r.damage, kExitSignature, r.reason, r.keyword});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.signer, c.damage);
        const RunResult verify = run({"package", "verify", package, "--trust-dir", trust()});
        // A byte changed in an image also damages its stream; the signature decides first.
        EXPECT_EQ(verify.status, c.status) << verify.out << verify.err;
        // For the expired certificate the expected text is "  signature: INVALID: the signer's
        // certificate has expired"; the accepted verdicts, valid and unsigned, have no "INVALID:
        // ".
        EXPECT_TRUE(contains(verify.out, std::string("  signature: ") + (c.status == 0 ? "" : "INVALID: ") + c.line))
            << verify.out;
        // Comparing the two truth values checks both directions: the line has to be there for an
        // accepted package and has to be missing for a refused one.
        EXPECT_EQ(contains(verify.out, ": verified: version 1.3, 4 images"), c.status == 0) << verify.out;

        const RunResult inspect = run({"package", "inspect", package, "--trust-dir", trust()});
        EXPECT_EQ(inspect.status, 0) << inspect.err;
        EXPECT_TRUE(contains(inspect.out, std::string("Signature          ") + (c.status == 0 ? "" : "INVALID: ") + c.line))
            << inspect.out;

        for (const char* command : {"inspect", "verify"}) {
            const RunResult json = run({"--json", "package", command, package, "--trust-dir", trust()});
            // With false as the third argument, output that is not JSON gives a discarded value
            // and no exception. The next check then fails and prints the output.
            const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
            ASSERT_FALSE(parsed.is_discarded()) << json.out;
            const auto& signature = parsed["signature"];
            EXPECT_EQ(signature["reason"], c.keyword) << command;
            EXPECT_EQ(signature["accepted"], c.status == 0) << command;
            // No run in this test passes --require-signature, so even the refused packages report
            // that signatures are not required.
            EXPECT_EQ(signature["required"], false) << command;
            // Picks out the valid case alone. The unsigned package also has status 0 but a
            // different damage, and the certificate refusals have no damage but status 8.
            if (c.damage == Damage::None && c.status == 0) {
                EXPECT_EQ(signature["status"], "valid");
                EXPECT_EQ(signature["signer"]["commonName"], "Pellix Firmware");
                EXPECT_EQ(signature["signer"]["organisation"], "Varno Test Ltd");
                EXPECT_EQ(signature["signer"]["sha256"], fixture->fingerprint("maker"));
            }
        }
    }
}

TEST_F(PellixctlSignatures, VerifyWithRequiredSignaturesRefusesUnsigned)
{
    prepare("", Damage::Unsigned);
    // The baseline: without the requirement an unsigned package passes with a notice, so the
    // refusal below comes from the added option and not from the package.
    const RunResult plain = run({"package", "verify", package, "--trust-dir", trust()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(contains(plain.err, "unsigned package")) << plain.err;
    const RunResult required = run({"package", "verify", package, "--trust-dir", trust(), "--require-signature"});
    EXPECT_EQ(required.status, kExitSignature) << required.err;
    EXPECT_TRUE(contains(required.err, "the package is not signed and signatures are required")) << required.err;
    const RunResult json = run({"--json", "package", "verify", package, "--trust-dir", trust(), "--require-signature"});
    EXPECT_EQ(json.status, kExitSignature);
    const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << json.out;
    EXPECT_EQ(parsed["signature"]["status"], "absent");
    EXPECT_EQ(parsed["signature"]["required"], true);
    // The package is the one that passed above, so "verified" takes in the signature requirement
    // and not just the state of the images.
    EXPECT_EQ(parsed["verified"], false);
}

TEST_F(PellixctlSignatures, PackageSignWritesWhatOpensslVerifies)
{
    // Without --output the signature goes to the package's path plus .p7s, the place where the
    // other commands look for it.
    const RunResult signing = run({"package", "sign", package, "--key", fixture->path("maker.key"), "--cert",
                                   fixture->path("maker.pem")});
    ASSERT_EQ(signing.status, 0) << signing.err;
    EXPECT_TRUE(contains(signing.out, "signed " + package + ": " + package + ".p7s")) << signing.out;
    EXPECT_TRUE(contains(signing.out, "Pellix Firmware (Varno Test Ltd), SHA-256 " + fixture->fingerprint("maker")))
        << signing.out;
    // Checked from both sides: openssl accepts it against the CA's certificate, and on the next
    // line pellixctl accepts its own signature through the trust folder.
    EXPECT_TRUE(fixture->opensslVerifies(package, package + ".p7s", fixture->path("ca.pem"))) << fixture->lastError;
    EXPECT_EQ(run({"package", "verify", package, "--trust-dir", trust()}).status, 0);

    const QByteArray before = diskDigest(disk);
    const RunResult updated = run(update("update", {"--trust-dir", trust(), "--require-signature"}));
    EXPECT_EQ(updated.status, 0) << updated.err;
    EXPECT_NE(diskDigest(disk), before);

    // --output elsewhere; an existing signature is replaced whole.
    const std::string elsewhere = dir.file("elsewhere.p7s");
    writeWholeFile(elsewhere, "old");
    const RunResult other = run({"package", "sign", package, "--key", fixture->path("maker.key"), "--cert",
                                 fixture->path("maker.pem"), "--output", elsewhere});
    ASSERT_EQ(other.status, 0) << other.err;
    // The file is named explicitly here because the first signature still lies beside the package;
    // a check of that one would say nothing about --output.
    EXPECT_TRUE(fixture->opensslVerifies(package, elsewhere, fixture->path("ca.pem"))) << fixture->lastError;
}

TEST_F(PellixctlSignatures, PackageSignRefusesWhatCannotMakeAGoodSignature)
{
    struct Case {
        const char* name;
        std::string file;
        std::string key;
        std::string certificate;
        const char* says;
    };
    // A real file with readable text, so the refusal is about its content and not about a missing
    // file.
    const std::string notPackage = dir.file("notes.txt");
    writeWholeFile(notPackage, "not a package");
    const Case cases[] = {
        {"key of another certificate", package, fixture->path("stranger.key"), fixture->path("maker.pem"),
         "does not belong to the certificate"},
        {"no key", package, fixture->path("none.key"), fixture->path("maker.pem"), "cannot read a PEM private key"},
        {"no certificate", package, fixture->path("maker.key"), fixture->path("none.pem"), "cannot read a PEM certificate"},
        {"not a package", notPackage, fixture->path("maker.key"), fixture->path("maker.pem"), "notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run({"package", "sign", c.file, "--key", c.key, "--cert", c.certificate});
        // A failure to sign ends with 1. Status 8 is kept for a package whose signature was
        // refused.
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(r.err, c.says)) << r.err;
        // SetUp leaves no signature, so one found here would come from the failed command. These
        // cases therefore run before the successful signing below, which leaves a signature beside
        // the package.
        EXPECT_FALSE(std::filesystem::exists(c.file + ".p7s"));
    }

    // A certificate the updater will refuse still signs, with a warning.
    const RunResult mail = run({"package", "sign", package, "--key", fixture->path("mailonly.key"), "--cert",
                                fixture->path("mailonly.pem")});
    EXPECT_EQ(mail.status, 0) << mail.err;
    // The wording after the warning is the reason that update gives for the same certificate in
    // kRefusals, so the maker reads beforehand what users would be told.
    EXPECT_TRUE(contains(mail.err, "warning: the updater will refuse this signature: the signer's certificate is not "
                                   "meant for code signing"))
        << mail.err;
}

TEST_F(PellixctlSignatures, ListAndInfoShowThePackagesSignature)
{
    struct Case {
        const char* name;
        const char* signer;
        Damage damage;
        const char* line;
        // The JSON status is coarser than the reason in kRefusals: an untrusted signer is just
        // "invalid" here, while its reason there is "untrusted".
        const char* status;
    };
    const Case cases[] = {
        {"valid", "maker", Damage::None, "valid: Pellix Firmware (Varno Test Ltd), SHA-256 ", "valid"},
        {"untrusted", "stranger", Damage::None, "INVALID: the signer's certificate is not trusted", "invalid"},
        {"unsigned", "", Damage::Unsigned, "none: unsigned package", "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.signer, c.damage);
        const RunResult list = run({"--emulate", disk, "list", "--package", package, "--trust-dir", trust()});
        // List and info succeed whatever the verdict, since they only show it; the refusal is left
        // to the commands that write and to verify.
        EXPECT_EQ(list.status, 0) << list.err;
        // The leading line break ties the label to the start of a line, so the same words in the
        // middle of another line do not count.
        EXPECT_TRUE(contains(list.out, std::string("\nSignature ") + c.line)) << list.out;
        const RunResult info = run({"--emulate", disk, "info", "--package", package, "--trust-dir", trust()});
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_TRUE(contains(info.out, std::string("\nSignature:    ") + c.line)) << info.out;
        for (const char* command : {"list", "info"}) {
            const RunResult json =
                run({"--emulate", disk, "--json", command, "--package", package, "--trust-dir", trust()});
            const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
            ASSERT_FALSE(parsed.is_discarded()) << json.out;
            // In these commands the signature sits inside "package", while package inspect and
            // package verify have it at the top level of their JSON.
            EXPECT_EQ(parsed["package"]["signature"]["status"], c.status) << command;
        }
    }
}

// The notes are in the table of contents, which the signature covers with every other byte.
TEST_F(PellixctlSignatures, TheSignatureCoversTheReleaseNotes)
{
    const std::string notes = dir.file("de.txt");
    writeWholeFile(notes, "Neue Uhr.\n");
    const std::string noted = dir.file("noted.cab");
    // A second package is needed because the one from SetUp has no notes. The value after --notes
    // is the language, an equals sign and the file with the text.
    std::vector<std::string> create{"package", "create", noted, "--version", "1.3", "--notes", "de=" + notes};
    for (const char* tag : {"LinuxKernel", "RootFS", "LogOn", "ConfLog"})
        create.push_back(std::string(tag) + "=" + dir.file(std::string(tag) + ".bin"));
    ASSERT_EQ(run(create).status, 0);
    // Signed directly, since prepare works only on the package from SetUp.
    ASSERT_TRUE(fixture->sign(noted, "maker", noted + ".p7s")) << fixture->lastError;

    const RunResult signedOne = run({"package", "verify", noted, "--trust-dir", trust()});
    EXPECT_EQ(signedOne.status, 0) << signedOne.out << signedOne.err;
    const RunResult shown = run({"package", "inspect", noted, "--trust-dir", trust()});
    EXPECT_TRUE(contains(shown.out, "valid: Pellix Firmware")) << shown.out;
    // Inspect prints the notes indented by four spaces; the changed text is looked for in the same
    // form further down.
    EXPECT_TRUE(contains(shown.out, "    Neue Uhr.\n")) << shown.out;

    // One letter of the notes changed, the file scrambled again as the writer does: the package
    // still reads (with the changed notes), and its signature no longer holds.
    std::string bytes = readWholeFile(noted);
    // The key is derived from the file's size. The edit below replaces one letter with another and
    // keeps the length, so the same key fits both before and after it.
    const uint32_t key = PackageFormat::cryptKey(bytes.size());
    // Scrambling twice with the same key and offset gives back the original bytes, so one function
    // serves both ways: the first call opens the file for the search, the second closes it again.
    const auto toggle = [&] {
        PackageFormat::scramble(std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), 0, key);
    };
    toggle();
    const size_t at = bytes.find("Neue Uhr");
    // If the text were not found, the position plus 5 would wrap around to a small index and the
    // edit would hit some other byte, so the test has to stop here.
    ASSERT_NE(at, std::string::npos);
    // In "Neue Uhr" the N is at 0, the space at 4 and the U at 5, so this gives "Neue Ohr", a text
    // of the same length.
    bytes[at + 5] = 'O';
    toggle();
    writeWholeFile(noted, bytes);
    const RunResult changed = run({"package", "inspect", noted, "--trust-dir", trust()});
    // Reading the changed word back proves that the package still opens, so the verdict on the
    // next line comes from the signature and not from a file that cannot be read.
    EXPECT_TRUE(contains(changed.out, "    Neue Ohr.\n")) << changed.out;
    EXPECT_TRUE(contains(changed.out, "INVALID: the package was changed after it was signed")) << changed.out;
    EXPECT_EQ(run({"package", "verify", noted, "--trust-dir", trust()}).status, kExitSignature);
}

TEST_F(PellixctlSignatures, HelpNamesTheSignatureStatusAndOptions)
{
    for (const char* command : {"update", "reset"}) {
        const RunResult r = run({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(contains(r.out, "8      the package's signature was refused")) << r.out;
        EXPECT_TRUE(contains(r.out, "--require-signature")) << r.out;
        EXPECT_TRUE(contains(r.out, "--trust-dir")) << r.out;
    }
    const RunResult verify = run({"package", "verify", "--help"});
    EXPECT_TRUE(contains(verify.out, "--require-signature")) << verify.out;
    const RunResult sign = run({"package", "sign", "--help"});
    EXPECT_TRUE(contains(sign.out, "--cert")) << sign.out;
}

// A FIFO where the signature would be (or a link there) held every command that checks
// signatures in a blocking open. It is no signature: refused at once, and nothing is written.
TEST_F(PellixctlSignatures, AFifoOrALinkBesideThePackageIsNoSignature)
{
    const std::string signature = package + ".p7s";
    const std::string good = dir.file("good.p7s");
    // A valid signature under another name. The link below points to it, so its refusal is due to
    // its being a link and not to what it leads to.
    ASSERT_TRUE(fixture->sign(package, "maker", good)) << fixture->lastError;
    for (const char* what : {"FIFO", "link"}) {
        SCOPED_TRACE(what);
        // Removing a link leaves its target alone, so good.p7s outlives the loop.
        std::filesystem::remove(signature);
        // No process opens this FIFO for writing, so a reader that opens it in blocking mode would
        // wait forever and the test would hang.
        if (std::string(what) == "FIFO")
            ASSERT_EQ(::mkfifo(signature.c_str(), 0644), 0);
        else
            ASSERT_EQ(::symlink(good.c_str(), signature.c_str()), 0);
        const RunResult verify = run({"package", "verify", package, "--trust-dir", trust()});
        EXPECT_EQ(verify.status, kExitSignature) << verify.err;
        // Neither is treated as a missing signature: that would make the package unsigned, and the
        // update below would go through with only a warning.
        EXPECT_TRUE(contains(verify.err, "the signature is damaged")) << verify.err;
        const QByteArray before = diskDigest(disk);
        const RunResult r = run(update("update", {"--trust-dir", trust()}));
        EXPECT_EQ(r.status, kExitSignature) << r.err;
        EXPECT_EQ(diskDigest(disk), before);
    }
}

// The administrator's rule, end to end. PELLIX_POLICY_DIR stands in for /etc/pellix-updater
// (honoured because this machine's own file does not require signatures): its updater.conf says
// RequireSignature=true and its trusted/ holds the administrator's CA. The user made another CA
// and put it where the user's trust is read from: --trust-dir, PELLIX_TRUST_DIR, ~/.config.
class PellixctlAdministratorPolicy : public PellixctlSignatures {
protected:
    void SetUp() override
    {
        // The base comes first, because the folders below are made in its temporary folder.
        PellixctlSignatures::SetUp();
        policy = dir.file("policy");
        // Only the owner may write to the policy folder and its store.
        // AStoreOthersCanChangeIsRefused shows that a store with looser rights is not used at all.
        ASSERT_EQ(::mkdir(policy.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((policy + "/trusted").c_str(), 0755), 0);
        writeWholeFile(policy + "/trusted/ca.pem", readWholeFile(fixture->path("ca.pem")));
        ::chmod((policy + "/trusted/ca.pem").c_str(), 0644);
        writeWholeFile(policy + "/updater.conf", "[General]\nRequireSignature=true\n");
        userTrust = dir.file("user-trust");
        ASSERT_EQ(::mkdir(userTrust.c_str(), 0700), 0);
        // This CA vouches for the certificate "stranger", so a package signed as "stranger" passes
        // by the user's trust and fails by the administrator's.
        writeWholeFile(userTrust + "/mine.pem", readWholeFile(fixture->path("other-ca.pem")));
        // A home of the test's own keeps the trust folder of whoever runs the tests out of the
        // result.
        home = dir.file("home");
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    }

    // The environment of a user with no trust of their own, under the stand-in policy.
    std::vector<std::string> environment(std::vector<std::string> more = {}) const
    {
        // The first entry of a name is the one a program sees: the case's own come first.
        std::vector<std::string> env = more;
        // The last two are wrapped as std::string because a braced list in a range-for needs one
        // type for all its elements.
        for (const std::string& entry : {"PELLIX_POLICY_DIR=" + policy, "HOME=" + home, std::string("XDG_CONFIG_HOME="),
                                         std::string("PELLIX_TRUST_DIR=")}) {
            // The equals sign is kept as part of the name, so a default is not dropped for a
            // variable whose name merely begins the same way.
            const std::string name = entry.substr(0, entry.find('=') + 1);
            // With {"PELLIX_TRUST_DIR=/x"} given, the default for that name is skipped and the
            // other three are added, so each name appears once.
            if (std::none_of(more.begin(), more.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }))
                env.push_back(entry);
        }
        return env;
    }

    std::string policy;
    std::string userTrust;
    std::string home;
};

TEST_F(PellixctlAdministratorPolicy, TheUsersOwnTrustDoesNotUndoTheAdministratorsRule)
{
    // The user's own CA, through each place the user's trust comes from.
    const std::string ownConfig = home + "/.config/pellix-updater/trusted";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> env;
        std::string setAside; // the source the warning names
    };
    // The third case passes neither an option nor a variable: its trust comes only from the folder
    // under HOME that is filled below.
    const Case cases[] = {
        {"--trust-dir", {"--trust-dir", userTrust}, {}, "--trust-dir " + userTrust},
        {"PELLIX_TRUST_DIR", {}, {"PELLIX_TRUST_DIR=" + userTrust}, "PELLIX_TRUST_DIR"},
        {"~/.config/pellix-updater/trusted", {}, {}, ownConfig},
    };
    // The folder is there in all three cases. In the first two the user's CA is given in a second
    // way as well, and the warning has to name that one.
    std::filesystem::create_directories(ownConfig);
    writeWholeFile(ownConfig + "/mine.pem", readWholeFile(fixture->path("other-ca.pem")));
    // The same sentence is expected in the warning, in the refusal and for an unsigned package, so
    // it is put together once, with the paths of this run.
    const std::string rule = "the administrator requires signed packages (RequireSignature=true in " + policy +
                             "/updater.conf) and trusts only the certificates in " + policy + "/trusted";
    prepare("stranger", Damage::None); // signed by the user's CA
    for (const Case& c : cases) {
        for (const char* command : {"update", "reset"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            const QByteArray before = diskDigest(disk);
            // --require-signature is not passed; the requirement comes from updater.conf alone.
            const RunResult r = run(update(command, c.options), RunOptions{environment(c.env), ""});
            EXPECT_EQ(r.status, kExitSignature) << r.out << r.err;
            EXPECT_TRUE(contains(r.err, "warning: " + c.setAside + " is not used: " + rule)) << r.err;
            EXPECT_TRUE(contains(r.err, "signature refused: the signer's certificate is not trusted")) << r.err;
            EXPECT_TRUE(contains(r.err, rule + "; nothing was written")) << r.err;
            EXPECT_EQ(diskDigest(disk), before);
        }
        // The verdicts say the same: verify refuses, list and info show it, JSON names whose trust.
        const RunResult verify = run({"package", "verify", package}, RunOptions{environment(c.env), ""});
        EXPECT_EQ(verify.status, kExitSignature) << verify.out << verify.err;
        // List gets the options of the case as well as its environment, while verify and inspect
        // get the environment only.
        std::vector<std::string> listArgs{"--emulate", disk, "list", "--package", package};
        listArgs.insert(listArgs.end(), c.options.begin(), c.options.end());
        const RunResult list = run(listArgs, RunOptions{environment(c.env), ""});
        EXPECT_TRUE(contains(list.out, "INVALID: the signer's certificate is not trusted")) << list.out;
        const RunResult json = run({"--json", "package", "inspect", package}, RunOptions{environment(c.env), ""});
        const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << json.out;
        // "trust" tells whose certificates decided. It says "administrator" although the
        // environment or the home folder offers the user's.
        EXPECT_EQ(parsed["signature"]["trust"], "administrator");
        EXPECT_EQ(parsed["signature"]["required"], true);
        EXPECT_EQ(parsed["signature"]["accepted"], false);
    }

    // An unsigned package is refused by the rule too, naming it.
    prepare("", Damage::Unsigned);
    const RunResult unsignedRun = run(update("update"), RunOptions{environment(), ""});
    EXPECT_EQ(unsignedRun.status, kExitSignature) << unsignedRun.err;
    EXPECT_TRUE(contains(unsignedRun.err, "the package is not signed and signatures are required: " + rule)) << unsignedRun.err;

    // The administrator's CA is trusted, whatever else the user gives.
    prepare("maker", Damage::None);
    const QByteArray before = diskDigest(disk);
    // The user's folder is still given, but it cannot vouch for "maker". The package passes
    // through ca.pem in the policy's store, so the user's option takes nothing away from the
    // administrator's trust.
    const RunResult accepted = run(update("update", {"--trust-dir", userTrust}), RunOptions{environment(), ""});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_TRUE(contains(accepted.out, "package signed by Pellix Firmware (Varno Test Ltd)")) << accepted.out;
    EXPECT_NE(diskDigest(disk), before);
}

// The administrator's store counts only when nobody else can change it; otherwise nothing is
// trusted and the refusal says why.
TEST_F(PellixctlAdministratorPolicy, AStoreOthersCanChangeIsRefused)
{
    // With an undamaged signature from the right CA, the state of the store is the only thing left
    // that can cause a refusal.
    prepare("maker", Damage::None); // signed by the administrator's own CA
    const std::string store = policy + "/trusted";
    // Giving a file to another owner takes root's rights, so the ownership cases are skipped for
    // other users while the two about write permission still run.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        // Each spoil has its mend, which undoes exactly that one change. The cases then do not
        // depend on each other, and the last run of the test finds the store as SetUp made it.
        std::function<void()> spoil;
        std::function<void()> mend;
        std::string says;
        bool needsRoot;
    };
    const std::string elsewhere = dir.file("elsewhere");
    const Case cases[] = {
        {"store writable by others", [&] { ::chmod(store.c_str(), 0777); }, [&] { ::chmod(store.c_str(), 0755); },
         store + " can be changed by other users", false},
        {"certificate writable by others", [&] { ::chmod((store + "/ca.pem").c_str(), 0666); },
         [&] { ::chmod((store + "/ca.pem").c_str(), 0644); }, store + "/ca.pem can be changed by other users", false},
        {"store not owned by root", [&] { (void)::chown(store.c_str(), 65534, 65534); },
         [&] { (void)::chown(store.c_str(), 0, 0); }, store + " does not belong to root", true},
        {"certificate not owned by root", [&] { (void)::chown((store + "/ca.pem").c_str(), 65534, 65534); },
         [&] { (void)::chown((store + "/ca.pem").c_str(), 0, 0); }, store + "/ca.pem does not belong to root", true},
        {"store reached through a folder another user owns",
         [&] {
             // The store and its certificate keep their owner and mode; only the folder they now
             // lie in goes to another user, who could exchange the whole store there. The expected
             // reason therefore names that folder, although the policy's own path still leads to
             // the store through the link.
             std::filesystem::rename(store, elsewhere + "/trusted");
             (void)::chown(elsewhere.c_str(), 65534, 65534);
             ::symlink((elsewhere + "/trusted").c_str(), store.c_str());
         },
         [&] {
             ::unlink(store.c_str());
             // The link has to be gone by now, since a directory cannot be renamed onto a link.
             std::filesystem::rename(elsewhere + "/trusted", store);
             (void)::chown(elsewhere.c_str(), 0, 0);
         },
         elsewhere + " does not belong to root", true},
    };
    // Made after the table but in time: the functions in it run only in the loop below.
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        c.spoil();
        const QByteArray before = diskDigest(disk);
        const RunResult r = run(update("update"), RunOptions{environment(), ""});
        // Mended before the results are checked, so a failed expectation does not carry a spoiled
        // store into the next case.
        c.mend();
        EXPECT_EQ(r.status, kExitSignature) << r.out << r.err;
        // The message names both the store that is set aside and the exact path at fault, which in
        // the last case lies outside the policy folder.
        EXPECT_TRUE(contains(r.err, "the administrator's trusted certificates in " + store + " are not used, since " + c.says))
            << r.err;
        EXPECT_TRUE(contains(r.err, "nothing was written")) << r.err;
        EXPECT_EQ(diskDigest(disk), before);
    }
    // Mended, the same package is written.
    const RunResult accepted = run(update("update"), RunOptions{environment(), ""});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
}

// The administrator's folder at 0750 or 0700 hides the settings file from other users; what they
// cannot look at may require signatures, so it binds them. A user (nobody) who may write the
// disk is refused an unsigned update, with the reason; where the folder lets them look, the file
// itself decides, as before.
TEST_F(PellixctlAdministratorPolicy, AFolderUsersCannotSearchStillBindsThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: pellixctl runs as the user nobody against a root-owned policy folder";
    const std::string setpriv = "/usr/bin/setpriv";
    struct stat st {};
    if (::stat(setpriv.c_str(), &st) != 0)
        GTEST_SKIP() << "no " << setpriv << " to run pellixctl as the user nobody";
    // Everything the user needs is the user's or open to all; the policy folder is root's.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // The user owns the disk image, so a refusal cannot come from missing rights to write it.
    ASSERT_EQ(::chown(disk.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(package.c_str(), 0644), 0);
    const std::string own = dir.file("nobody");
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(policy.c_str(), 0, 0), 0);
    // An unsigned package passes exactly when signatures are not required, so the exit status
    // shows directly how the policy was understood.
    prepare("", Damage::Unsigned);
    // Not taken from environment(), whose home was made by root with mode 0700 and is closed to
    // this user. Home, state and cache all point into the folder just given to them.
    const std::vector<std::string> env{"PELLIX_POLICY_DIR=" + policy, "HOME=" + own, "XDG_CONFIG_HOME=",
                                       "XDG_STATE_HOME=" + own + "/state", "XDG_CACHE_HOME=" + own + "/cache",
                                       "PELLIX_TRUST_DIR="};
    const std::string config = policy + "/updater.conf";
    struct Case {
        // The mode of the policy folder. The user is neither its owner nor in its group, so only
        // the last digit counts: 0 in 0750 and 0700 bars the way to updater.conf, while 5 in 0755
        // lets them through.
        mode_t folder;
        const char* settings;
        int status;
        std::string says;
    };
    // The third row carries the point: the file says false, yet the update is refused because the
    // user cannot find that out. The last two rows open the folder, and the file's own value
    // decides.
    const Case cases[] = {
        {0750, "RequireSignature=true\n", kExitSignature,
         config + " cannot be looked at (Permission denied), so signed packages are required"},
        {0700, "RequireSignature=true\n", kExitSignature,
         config + " cannot be looked at (Permission denied), so signed packages are required"},
        {0700, "RequireSignature=false\n", kExitSignature,
         config + " cannot be looked at (Permission denied), so signed packages are required"},
        {0755, "RequireSignature=true\n", kExitSignature, "RequireSignature=true in " + config},
        {0755, "RequireSignature=false\n", 0, "unsigned package"},
    };
    for (const Case& c : cases) {
        // The mode appears in decimal in a failure message: 0750 is shown as 488, 0700 as 448 and
        // 0755 as 493.
        SCOPED_TRACE(std::to_string(c.folder) + " " + c.settings);
        writeWholeFile(config, c.settings);
        // The file itself is readable by everybody, so the folder alone decides whether the user
        // can get at it.
        ASSERT_EQ(::chmod(config.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(policy.c_str(), c.folder), 0);
        const QByteArray before = diskDigest(disk);
        // setpriv takes on the user and group and then starts pellixctl. Clearing the extra groups
        // matters for the 0750 row: if root's group were kept, the folder could still be searched.
        std::vector<std::string> argv{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", PELLIXCTL_PATH};
        const std::vector<std::string> args = update("update");
        argv.insert(argv.end(), args.begin(), args.end());
        // runProgram and not run, because the program started here is setpriv and pellixctl is
        // only one of its arguments.
        const RunResult r = runProgram(dir.path(), argv, RunOptions{env, ""});
        ::chmod(policy.c_str(), 0755);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, c.says)) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(diskDigest(disk), before);
        } else {
            // Only the last row gets here. The changed disk shows that this user can write it, so
            // the unchanged disk in the other rows is due to the refusal.
            EXPECT_NE(diskDigest(disk), before);
        }
    }
}

// Without the rule, the user's trust works as it always did: the stand-in says false, or there
// is no stand-in at all.
TEST_F(PellixctlAdministratorPolicy, WithoutTheRuleTheUsersTrustCounts)
{
    // Only the CA in the user's folder vouches for this signer, so each success below shows that
    // the user's trust was really used.
    prepare("stranger", Damage::None);
    // The null pointer stands for having no settings file. The cast is needed because both
    // elements of the list must have the same type.
    for (const char* config : {"RequireSignature=false\n", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(config ? "RequireSignature=false" : "no settings file");
        if (config)
            writeWholeFile(policy + "/updater.conf", config);
        else
            std::filesystem::remove(policy + "/updater.conf");
        const RunResult viaOption = run(update("update", {"--trust-dir", userTrust}), RunOptions{environment(), ""});
        EXPECT_EQ(viaOption.status, 0) << viaOption.err;
        // The warning that sets the user's folder aside belongs to the administrator's rule and
        // must not appear without it.
        EXPECT_FALSE(contains(viaOption.err, "is not used")) << viaOption.err;
        const RunResult viaEnvironment = run(update("update"), RunOptions{environment({"PELLIX_TRUST_DIR=" + userTrust}), ""});
        EXPECT_EQ(viaEnvironment.status, 0) << viaEnvironment.err;
    }
}

// The private copy cannot be made: the update is refused with the reason and the disk is as it was.
TEST_F(PellixctlSignatures, AnUpdateWithoutAPrivateCopyIsRefusedWithTheReason)
{
    // The signature is valid and its CA is given, so the failed copy is the only reason left to
    // stop.
    prepare("maker", Damage::None);
    const std::string notAFolder = dir.file("not-a-folder");
    writeWholeFile(notAFolder, "x");
    // Two ways in which the folder cannot serve: it does not exist, or the path is an ordinary
    // file. Both must end in a refusal that names it.
    for (const std::string& folder : {dir.file("gone"), notAFolder}) {
        for (const char* command : {"update", "reset"}) {
            SCOPED_TRACE(folder + ", " + command);
            const QByteArray before = diskDigest(disk);
            const RunResult r = run(update(command, {"--trust-dir", trust()}),
                                    RunOptions{{"PELLIX_PACKAGE_COPY_DIR=" + folder}, ""});
            // Not the signature status: the signature was not found wanting, the package could not
            // be copied.
            EXPECT_EQ(r.status, 5) << r.out << r.err;
            // The text stops after the folder and a colon. What follows is the cause, which is
            // left open so that both cases can share one expectation.
            EXPECT_TRUE(contains(r.err, package + ": no folder can hold a private copy of the package (" + folder + ": "))
                << r.err;
            EXPECT_TRUE(contains(r.err, "nothing was written")) << r.err;
            EXPECT_FALSE(contains(r.out, "Operation")) << r.out;
            EXPECT_EQ(diskDigest(disk), before);
        }
    }
}

// A package whose header and table of contents say it is 8 GiB and more (a sparse file, as a
// huge pellixupdate.cab would be) is refused from its size at once: nothing is copied, and the
// disk is as it was.
TEST_F(PellixctlSignatures, AFileLargerThanAnyPackageIsRefusedBeforeItIsCopied)
{
    const std::string huge = dir.file("huge.cab");
    // A table of contents with a version and no images is enough: inspect accepts it below, and
    // the update is to stop at the size.
    const std::string toc = "<!DOCTYPE PellixPackage>\n<PellixPackage>\n <Version value=\"19\" flags=\"0\"/>\n</PellixPackage>\n";
    // The shift is done in 64 bits because 8 GiB does not fit in 32. The result is 8589938688
    // bytes, 4 KiB over 8192 MiB, and the message counts the started MiB as a whole one: 8193.
    const uint64_t size = (uint64_t(8) << 30) + 4096;
    PackageFormat::packageHeader_t header;
    // The first letter goes into the lowest byte, which makes the number 0x474B5050.
    header.magic = uint32_t('P') | uint32_t('P') << 8 | uint32_t('K') << 16 | uint32_t('G') << 24;
    header.tocLength = uint32_t(toc.size());
    // The table of contents ends exactly at the end of the file, so writing it also gives the file
    // its full size.
    header.tocOffset = size - toc.size();
    std::vector<uint8_t> head(PackageFormat::kPackageHeaderSize);
    PackageFormat::encodePackageHeader(header, std::span<uint8_t, PackageFormat::kPackageHeaderSize>(head.data(), head.size()));
    std::vector<uint8_t> tail(toc.begin(), toc.end());
    // The key depends on the size of the whole file, so the size has to be settled before anything
    // is scrambled.
    const uint32_t key = PackageFormat::cryptKey(size);
    PackageFormat::scramble(head, 0, key);
    // The offset in the file goes into the scrambling. The two pieces come out as if the whole
    // file had been scrambled in one go, without 8 GiB in memory.
    PackageFormat::scramble(tail, header.tocOffset, key);
    {
        // The inner block closes the stream, so everything has reached the file before its size is
        // checked and pellixctl opens it.
        std::fstream out(huge, std::ios::binary | std::ios::out | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        // Seeking past the end and writing there leaves a hole, so on a file system with sparse
        // files this takes up hardly any space.
        out.seekp(std::streamoff(header.tocOffset));
        out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    }
    ASSERT_EQ(std::filesystem::file_size(huge), size);
    // Inspect has to accept the file first. Otherwise the refusal below might come from a badly
    // built header and would say nothing about the size.
    EXPECT_EQ(run({"package", "inspect", huge}).status, 0) << "the crafted file is not a package";

    const QByteArray before = diskDigest(disk);
    // The folder for the copy does not exist: a refusal for the size shows that it was never
    // looked at.
    std::vector<std::string> args{"--emulate", disk, "update", "--package", huge, "--yes"};
    const RunResult refused = run(args, RunOptions{{"PELLIX_PACKAGE_COPY_DIR=" + dir.file("copies")}, ""});
    // The same status as for a copy that cannot be made, so the message checked next is what tells
    // the two refusals apart.
    EXPECT_EQ(refused.status, 5) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err, huge + ": the file is larger than any update package can be (8193 MiB; at most "
                                              "8192 MiB); nothing was written"))
        << refused.err;
    EXPECT_EQ(diskDigest(disk), before);
}

} // namespace
