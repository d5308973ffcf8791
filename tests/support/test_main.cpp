// The main of every test program. The environment is set here rather than through ctest so that
// a test program started by hand is kept as apart from the machine as under ctest: operations
// keep their history in the build tree, never reach the machine's logind or the developer's
// desktop, never write to the journal, and speak English whatever the developer's locale. The user's folders (home, configuration, cache, data) are
// folders of the build tree too, so that nobody's own trusted certificates, saved choices or
// cache reach a test, and the programs' own settings that a developer may have exported are
// dropped: a test that wants one sets it. Programs the tests start inherit all of it. The
// administrator's policy (/etc/pellix-updater) is no environment: the window tests name their
// own through SignatureSettings (support/window_fixture.h).
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("LANGUAGE", "en", 1);
    ::setenv("XDG_STATE_HOME", PELLIX_TEST_STATE_HOME, 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" PELLIX_TEST_STATE_HOME "/no-system-bus", 1);
    // Nor the developer's desktop: a window that ends an operation unseen would notify it.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" PELLIX_TEST_STATE_HOME "/no-session-bus", 1);
    const char* const folders[][2] = {{"HOME", PELLIX_TEST_STATE_HOME "/home"},
                                      {"XDG_CONFIG_HOME", PELLIX_TEST_STATE_HOME "/config"},
                                      {"XDG_CACHE_HOME", PELLIX_TEST_STATE_HOME "/cache"},
                                      {"XDG_DATA_HOME", PELLIX_TEST_STATE_HOME "/data"},
                                      {"XDG_CONFIG_DIRS", PELLIX_TEST_STATE_HOME "/system-config"}};
    for (const auto& folder : folders) {
        std::error_code ignored; // a folder that cannot be made is met by the test that needs it
        std::filesystem::create_directories(folder[1], ignored);
        ::setenv(folder[0], folder[1], 1);
    }
    for (const char* setting : {"PELLIX_TRUST_DIR", "PELLIX_POLICY_DIR", "PELLIX_EMULATE", "PELLIX_EMULATE_DIR",
                                "PELLIX_EMULATE_FAULTS", "PELLIX_EMULATE_RATE", "PELLIX_PACKAGE_COPY_DIR",
                                "PELLIX_WORKER_END_DEADLINE_MS", "PELLIX_SERVE_LOGIN_TIMEOUT_MS"})
        ::unsetenv(setting);
    ::setenv("PELLIX_NO_JOURNAL", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
