#pragma once

// The signature beside an update package, as the package and disk commands report and enforce
// it: --trust-dir and --require-signature, the signature line, its JSON field and the refusal.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "updater/core/PackageTrust.h"

namespace pellixctl {

struct TrustOptions {
    std::vector<std::string> trustDirectories; // --trust-dir DIR (repeatable)
    bool requireSignature = false;             // --require-signature
};

// Adds --trust-dir to `command`, and --require-signature when `withRequire`.
void addTrustOptions(CLI::App* command, TrustOptions& options, bool withRequire);

// The policy for this run: the options over the administrator's settings and the environment.
SignaturePolicy signaturePolicy(const TrustOptions& options);

// Checks the signature of the open `package` found at `path`, and warns on standard error
// about trusted files that hold no certificate and about an unreadable settings file.
PackageTrust checkSignature(const cQPackage& package, const std::string& path, const SignaturePolicy& policy);

// "valid: Pellix Firmware (Varno Ltd), SHA-256 AB:CD:..." / "none: unsigned package" /
// "INVALID: the package was changed after it was signed (signer: ...)"; escaped for a terminal.
std::string signatureLine(const PackageTrust& trust);

// The JSON field "signature": status, reason, signer, whether signatures are required and
// whether the package is accepted.
nlohmann::ordered_json signatureJson(const PackageTrust& trust, const SignaturePolicy& policy);

// For update and reset: kExitSuccess with the signer on standard output (or a warning on
// standard error for an unsigned package), or kExitSignature with the reason on standard error.
int enforceSignature(const PackageTrust& trust, const SignaturePolicy& policy, const std::string& path);

// Why the package was refused, as one line for standard error ("" when it was accepted).
std::string refusalText(const PackageTrust& trust, const SignaturePolicy& policy);

} // namespace pellixctl
