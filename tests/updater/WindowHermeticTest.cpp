// The window tests are kept apart from the machine: the administrator's policy they see is one
// of their own, and the user's folders are folders of the build tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "WindowCase.h"
#include "support/temp_dir.h"

namespace {

class WindowHermetic : public WindowCase {};

bool inside(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

// A machine whose administrator requires signatures refuses the tests' unsigned packages when
// its policy is the one read; the window tests read their own, and the package loads.
TEST_F(WindowHermetic, AMachinePolicyThatRequiresSignaturesDoesNotReachTheWindowTests)
{
    addDisk(0x12, "NAS");
    makePackage();
    QTemporaryDir machine;
    ASSERT_TRUE(machine.isValid());
    const QString config = machine.filePath(QStringLiteral("updater.conf"));
    writeWholeFile(config.toStdString(), "RequireSignature=true\n");
    ASSERT_TRUE(QDir().mkpath(machine.filePath(QStringLiteral("trusted"))));

    {
        ScriptedUser user;
        SignatureSettings strict = windowTestSignatures();
        strict.configFile = config;
        strict.systemTrustDirectory = machine.filePath(QStringLiteral("trusted"));
        cPellixUpdater window(nullptr, packagePath, VarnoScsiLib::spScsiRegistry(registry), strict);
        EXPECT_FALSE(window.isPackageLoaded()) << "the stand-in for the machine's policy was not read";
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, QStringLiteral("The package is not signed."));
    }

    ScriptedUser user;
    auto window = openWindow();
    EXPECT_TRUE(window->isPackageLoaded());
    EXPECT_TRUE(user.seen.empty());
    const SignatureSettings own = windowTestSignatures();
    for (const QString& path : {own.configFile, own.systemTrustDirectory}) {
        EXPECT_FALSE(path.startsWith(QStringLiteral("/etc/"))) << path.toStdString();
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString() << ": the tests' own policy holds something";
    }
}

// Nobody's own trusted certificates, saved choices or cache reach a test, and the programs'
// settings a developer may have exported are dropped.
TEST_F(WindowHermetic, TheUsersFoldersAreTheTestsOwn)
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    ASSERT_FALSE(state.isEmpty());
    for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"}) {
        const QString value = qEnvironmentVariable(folder);
        EXPECT_TRUE(inside(value, state)) << folder << "=" << value.toStdString();
    }
    EXPECT_TRUE(inside(QDir::homePath(), state));
    for (const char* setting : {"PELLIX_TRUST_DIR", "PELLIX_POLICY_DIR", "PELLIX_PACKAGE_COPY_DIR"})
        EXPECT_FALSE(qEnvironmentVariableIsSet(setting)) << setting;
}

} // namespace
