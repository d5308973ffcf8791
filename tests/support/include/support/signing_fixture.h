#pragma once

// A throwaway certificate authority and makers' certificates made with the openssl command line
// (started with an argument vector), and signatures made with it, for the signature tests of
// the library, pellixctl and the window.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/processes.h"
#include "support/temp_dir.h"

class SigningFixture {
public:
    // Certificates of the fixture, each with a key of the same name (NAME.pem, NAME.key).
    //   ca            the trusted CA (self-signed)
    //   maker         code signing, issued by ca, valid now
    //   expired       code signing, issued by ca, valid 2020 to 2021
    //   future        code signing, issued by ca, valid from 2040
    //   mailonly      issued by ca, for e-mail protection only
    //   other-ca      a CA nobody trusts
    //   stranger      code signing, issued by other-ca
    // trusted/ holds ca.pem only; maker-only/ holds maker.pem only.
    bool make(const std::string& directory)
    {
        dir = directory;
        ::mkdir((dir + "/trusted").c_str(), 0700);
        ::mkdir((dir + "/maker-only").c_str(), 0700);
        ::mkdir((dir + "/empty-trust").c_str(), 0700);
        return makeCa("ca", "Throwaway Test CA") && makeCa("other-ca", "Someone Else's CA")
               && issue("maker", "ca", "Pellix Firmware", "Varno Test Ltd", "code_ext", {"-days", "30"})
               && issue("expired", "ca", "Old Firmware", "Varno Test Ltd", "code_ext",
                        {"-startdate", "20200101000000Z", "-enddate", "20210101000000Z"})
               && issue("future", "ca", "Future Firmware", "Varno Test Ltd", "code_ext",
                        {"-startdate", "20400101000000Z", "-enddate", "20410101000000Z"})
               && issue("mailonly", "ca", "Mail Signer", "Varno Test Ltd", "mail_ext", {"-days", "30"})
               && issue("stranger", "other-ca", "Pellix Firmware", "Varno Test Ltd", "code_ext", {"-days", "30"})
               && copy(path("ca.pem"), dir + "/trusted/ca.pem")
               && copy(path("maker.pem"), dir + "/maker-only/maker.pem");
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string trustDir() const { return dir + "/trusted"; }

    // openssl cms -sign over `content` with certificate NAME into `signature`; `extra` are more
    // options (-noattr, -nocerts).
    bool sign(const std::string& content, const std::string& name, const std::string& signature,
              std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-in", content,
                                      "-signer", path(name + ".pem"), "-inkey", path(name + ".key"), "-out", signature};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return openssl(argv);
    }

    // The command a maker's customer would run: true when openssl accepts the signature.
    bool opensslVerifies(const std::string& content, const std::string& signature, const std::string& caFile) const
    {
        return openssl({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-content", content, "-in", signature,
                        "-CAfile", caFile, "-out", "/dev/null"});
    }

    // The SHA-256 fingerprint openssl prints for a certificate ("AB:CD:..."), or empty.
    std::string fingerprint(const std::string& name) const
    {
        const RunResult r = runProgram(dir, {opensslPath(), "x509", "-in", path(name + ".pem"), "-noout", "-fingerprint", "-sha256"});
        const size_t eq = r.out.find('=');
        if (r.status != 0 || eq == std::string::npos)
            return std::string();
        std::string value = r.out.substr(eq + 1);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        return value;
    }

    std::string lastError;
    std::string dir;

    static std::string opensslPath()
    {
        for (const char* candidate : {"/usr/bin/openssl", "/bin/openssl", "/usr/local/bin/openssl"}) {
            struct stat st {};
            if (::stat(candidate, &st) == 0)
                return candidate;
        }
        return "/usr/bin/openssl";
    }

private:
    bool openssl(std::vector<std::string> argv) const
    {
        argv[0] = opensslPath();
        const RunResult r = runProgram(dir, argv);
        if (r.status != 0)
            const_cast<SigningFixture*>(this)->lastError = r.err;
        return r.status == 0;
    }

    static bool copy(const std::string& from, const std::string& to)
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
        return bool(in) && bool(out);
    }

    bool write(const std::string& name, const std::string& text) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out << text;
        return bool(out);
    }

    // `basicConstraints` false: a CA certificate that only its key usage (keyCertSign) calls one.
    bool makeCa(const std::string& name, const std::string& commonName, bool basicConstraints = true)
    {
        const std::string ca = path(name);
        ::mkdir((ca + ".db").c_str(), 0700);
        if (!write(name + ".db/index.txt", "") || !write(name + ".db/serial", name == "ca" ? "1000\n" : "2000\n"))
            return false;
        const std::string config = "[ ca ]\n"
                                   "default_ca = test_ca\n"
                                   "[ test_ca ]\n"
                                   "database = " + ca + ".db/index.txt\n"
                                   "new_certs_dir = " + ca + ".db\n"
                                   "serial = " + ca + ".db/serial\n"
                                   "default_md = sha256\n"
                                   "policy = any_name\n"
                                   "unique_subject = no\n"
                                   "[ any_name ]\n"
                                   "commonName = supplied\n"
                                   "organizationName = optional\n"
                                   "[ code_ext ]\n"
                                   "basicConstraints = CA:FALSE\n"
                                   "keyUsage = critical, digitalSignature\n"
                                   "extendedKeyUsage = codeSigning, emailProtection\n"
                                   "[ mail_ext ]\n"
                                   "basicConstraints = CA:FALSE\n"
                                   "keyUsage = critical, digitalSignature\n"
                                   "extendedKeyUsage = emailProtection\n";
        // The request's own settings, so that openssl's defaults add no extension of their own.
        const std::string request = "[ req ]\n"
                                    "distinguished_name = dn\n"
                                    "x509_extensions = authority\n"
                                    "[ dn ]\n"
                                    "[ authority ]\n"
                                    "subjectKeyIdentifier = hash\n"
                                    + std::string(basicConstraints ? "basicConstraints = critical, CA:TRUE\n" : "")
                                    + "keyUsage = critical, keyCertSign, cRLSign\n";
        return write(name + ".cnf", config) && write(name + ".req.cnf", request)
               && openssl({"openssl", "req", "-x509", "-config", ca + ".req.cnf", "-newkey", "ec", "-pkeyopt",
                           "ec_paramgen_curve:P-256", "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem", "-days",
                           "30", "-subj", "/CN=" + commonName + "/O=Test"});
    }

public:
    // A CA certificate NAME (key NAME.key) with keyCertSign in its key usage and no basic
    // constraints, which issues as any CA of the fixture does.
    bool makeKeyUsageOnlyCa(const std::string& name, const std::string& commonName)
    {
        return makeCa(name, commonName, false);
    }

public:
    // Issues certificate NAME (key NAME.key) from CA `ca`; a "/" in the names is written "\/".
    bool issue(const std::string& name, const std::string& ca, const std::string& commonName,
               const std::string& organisation, const std::string& extensions, std::vector<std::string> validity)
    {
        const std::string request = path(name + ".csr");
        if (!openssl({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                      "-keyout", path(name + ".key"), "-out", request, "-subj",
                      "/CN=" + commonName + "/O=" + organisation}))
            return false;
        std::vector<std::string> argv{"openssl", "ca", "-batch", "-notext", "-config", path(ca + ".cnf"),
                                      "-cert", path(ca + ".pem"), "-keyfile", path(ca + ".key"),
                                      "-extensions", extensions, "-in", request, "-out", path(name + ".pem")};
        argv.insert(argv.end(), validity.begin(), validity.end());
        return openssl(argv);
    }
};

// A test suite that shares one fixture, made in a folder of its own before its first test (the
// certificates take a while to make) and removed after its last.
class SigningSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        keys = std::make_unique<TempDir>();
        fixture = std::make_unique<SigningFixture>();
        ASSERT_TRUE(fixture->make(keys->path())) << fixture->lastError;
    }
    static void TearDownTestSuite()
    {
        fixture.reset();
        keys.reset();
    }

    static inline std::unique_ptr<TempDir> keys;
    static inline std::unique_ptr<SigningFixture> fixture;
};
