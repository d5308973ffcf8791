/*
 * Turns the verdict on a package's signature into what pellixctl prints: warnings, a one-line
 * description, a JSON object, a refusal sentence and an exit status. signaturePolicy() builds the
 * policy from the options, checkSignature() warns about that policy and yields a PackageTrust, and
 * the functions after it only read the two. Whether the package may be used rests on
 * trust.accepted alone; isSigned() and isUnsigned() choose the wording. An unsigned package can
 * therefore be accepted, with a warning.
 */
#include "pellixctl/signature_report.h"

#include <cstdio>

#include <QFile>

#include "pellixctl/disk_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/output.h"
#include "pellixctl/words.h"
#include "sdk/printable.h"

using PackageSignature::signatureStatus_t;

namespace pellixctl {

namespace {

// Text from the signer's certificate is the signature maker's choice: escaped before a
// terminal sees it.
std::string shown(const QString& text)
{
    return printable(text.toStdString());
}

// A translated sentence that may hold a file's name: its letters as they are, controls escaped.
std::string utf8(const QString& text)
{
    return VarnoSDK::printableUtf8Text(text.toStdString());
}

// These words become "reason" in signatureJson(), so they are left untranslated for scripts to
// compare. A new status needs a case here, or it is given as plain "invalid".
const char* statusKeyword(signatureStatus_t status)
{
    switch (status) {
    case signatureStatus_t::Valid:
        return "valid";
    case signatureStatus_t::Absent:
        return "absent";
    case signatureStatus_t::PackageChanged:
        return "package-changed";
    case signatureStatus_t::SignatureDamaged:
        return "signature-damaged";
    case signatureStatus_t::Unreadable:
        return "unreadable";
    case signatureStatus_t::Untrusted:
        return "untrusted";
    case signatureStatus_t::Expired:
        return "expired";
    case signatureStatus_t::NotYetValid:
        return "not-yet-valid";
    case signatureStatus_t::NotForCodeSigning:
        return "not-for-code-signing";
    }
    return "invalid";
}

// The signer's text and the fingerprint are joined by a comma only when both are there: without
// text the result starts at "SHA-256", and with neither it is empty.
std::string signerWords(const PackageSignature::signerIdentity_t& signer)
{
    std::string words = shown(signerText(signer));
    if (!signer.fingerprint.empty())
        words += (words.empty() ? "" : ", ") + std::string("SHA-256 ") + signer.fingerprint;
    return words;
}

} // namespace

// The parser stores into options when it runs, so options must outlive the parse. With withRequire
// false the command has no --require-signature and the field keeps the value it had.
void addTrustOptions(CLI::App* command, TrustOptions& options, bool withRequire)
{
    command
        ->add_option("--trust-dir", options.trustDirectories,
                     pellixctl::say(pellixctl::Words::tr("Folder of trusted certificates (PEM) for the package's signature, instead of "
                     "/etc/pellix-updater/trusted and ~/.config/pellix-updater/trusted (repeatable)")))
        ->type_name("DIR");
    if (withRequire)
        command->add_flag("--require-signature", options.requireSignature,
                          pellixctl::say(pellixctl::Words::tr("Refuse a package without a valid signature")));
}

// Only gathers the options; resolveSignaturePolicy() decides what becomes of them. decodeName()
// reads the argument's bytes as a file name in the local encoding.
SignaturePolicy signaturePolicy(const TrustOptions& options)
{
    SignatureSettings settings;
    for (const std::string& directory : options.trustDirectories)
        settings.trustDirectories << QFile::decodeName(directory.c_str());
    settings.requireSignature = options.requireSignature;
    return resolveSignaturePolicy(settings);
}

// The warnings never stop the check: the caller learns the verdict from the returned trust and has
// to act on it, as enforceSignature() does.
PackageTrust checkSignature(const cQPackage& package, const std::string& path, const SignaturePolicy& policy)
{
    // Stands outside the administratorOnly branch, so it is reported whichever rule is in force.
    if (policy.policyDirectorySetAside)
        report(say(Words::tr("warning: PELLIX_POLICY_DIR is not used: %1"), utf8(administratorPolicyText(policy))));
    if (policy.administratorOnly) {
        const std::string rule = utf8(administratorPolicyText(policy));
        for (const QString& source : policy.setAside)
            report(say(Words::tr("warning: %1 is not used: %2"), shown(source), rule));
        // The rule's text already ends each warning above, so it gets a line of its own only when
        // nothing was set aside. Two sources set aside give two lines; none, with an unreadable
        // configuration, gives one.
        if (policy.setAside.isEmpty() && policy.configUnreadable)
            report(say(Words::tr("warning: %1"), rule));
        if (policy.storeCheck.problem != trustStoreProblem_t::None)
            report(say(Words::tr("warning: %1; no signer is trusted"), utf8(trustStoreProblemText(policy))));
    }
    const PackageTrust trust = checkPackageTrust(package, QFile::decodeName(path.c_str()), policy);
    // Known only once the check has run, hence after the policy's warnings.
    for (const QString& file : trust.unreadableTrustFiles)
        report(say(Words::tr("warning: trusted certificate file %1 holds no certificate; skipped"), shown(file)));
    return trust;
}

// Valid and unsigned are settled first, so what is left is a signature that failed, with or
// without a known signer.
std::string signatureLine(const PackageTrust& trust)
{
    const PackageSignature::signatureCheck_t& check = trust.check;
    if (trust.isSigned())
        return say(Words::tr("valid: %1", "a package's signature; %1 names the signer"), signerWords(check.signer));
    if (trust.isUnsigned())
        return say(Words::tr("none: unsigned package", "a package's signature"));
    if (check.signer.known)
        return say(Words::tr("INVALID: %1 (signer: %2)", "a package's signature; %1 is why, %2 names the signer"),
                   signatureReasonText(check.status).toStdString(), signerWords(check.signer));
    return say(Words::tr("INVALID: %1", "a package's signature; %1 is why"), signatureReasonText(check.status).toStdString());
}

nlohmann::ordered_json signatureJson(const PackageTrust& trust, const SignaturePolicy& policy)
{
    const PackageSignature::signatureCheck_t& check = trust.check;
    nlohmann::ordered_json out;
    // Three coarse values for a quick test; "reason" below holds the exact status, such as
    // "expired".
    out["status"] = trust.isSigned() ? "valid" : trust.isUnsigned() ? "absent" : "invalid";
    out["reason"] = statusKeyword(check.status);
    out["text"] = signatureReasonText(check.status).toStdString();
    if (check.signer.known) {
        // JSON strings carry any text safely; the certificate's own bytes are given as they are.
        out["signer"] = {{"commonName", check.signer.commonName},
                         {"organisation", check.signer.organisation},
                         {"sha256", check.signer.fingerprint}};
    } else {
        // The key is there even without a signer, as null, so that a reader finds the same keys
        // each time.
        out["signer"] = nullptr;
    }
    out["required"] = policy.requireSignature;
    // Whose certificates decided: the administrator's alone, or the user's too.
    out["trust"] = policy.administratorOnly ? "administrator" : "user";
    // Separate from "status": a package may be "absent" and still accepted.
    out["accepted"] = trust.accepted;
    return out;
}

// Empty for an accepted package. Otherwise the reason is worded first and the administrator's
// rule, if one applies, is wrapped around it.
std::string refusalText(const PackageTrust& trust, const SignaturePolicy& policy)
{
    if (trust.accepted)
        return std::string();
    std::string text;
    if (trust.isUnsigned()) {
        text = policy.administratorOnly
                   ? say(Words::tr("the package is not signed and signatures are required"))
                   : say(Words::tr("the package is not signed and signatures are required (--require-signature)"));
    } else if (trust.check.signer.known) {
        text = say(Words::tr("signature refused: %1 (signer: %2)"), utf8(signatureReasonText(trust.check.status)),
                   signerWords(trust.check.signer));
    } else {
        text = say(Words::tr("signature refused: %1"), utf8(signatureReasonText(trust.check.status)));
    }
    // Under the administrator's rule the refusal says whose rule it is and where the trust is.
    if (policy.administratorOnly) {
        text = policy.storeCheck.problem != trustStoreProblem_t::None
                   ? say(Words::tr("%1: %2, and %3"), text, utf8(administratorPolicyText(policy)),
                         utf8(trustStoreProblemText(policy)))
                   : say(Words::tr("%1: %2"), text, utf8(administratorPolicyText(policy)));
    }
    return text;
}

// To be called before the first write: any result but kExitSuccess means the caller must stop.
int enforceSignature(const PackageTrust& trust, const SignaturePolicy& policy, const std::string& path)
{
    if (!trust.accepted) {
        report(say(Words::tr("%1: %2; nothing was written"), printable(path), refusalText(trust, policy)));
        return kExitSignature;
    }
    if (trust.isSigned()) {
        std::printf("%s\n", say(Words::tr("package signed by %1"), signerWords(trust.check.signer)).c_str());
        // Flushed so that the line is out before later output, even when standard output is a
        // pipe.
        std::fflush(stdout);
    } else {
        // Accepted but not signed is taken to mean unsigned.
        report(say(Words::tr("warning: %1 is an unsigned package: who made it cannot be confirmed"), printable(path)));
    }
    return kExitSuccess;
}

} // namespace pellixctl
