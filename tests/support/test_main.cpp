// The main of every test program. The environment is set here rather than through ctest so that
// a test program started by hand is kept as apart from the machine as under ctest: operations
// keep their history in the build tree, never reach the machine's logind or write to its journal,
// and speak English whatever the developer's locale. Programs the tests start inherit all four.
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("LANGUAGE", "en", 1);
    ::setenv("XDG_STATE_HOME", PELLIX_TEST_STATE_HOME, 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" PELLIX_TEST_STATE_HOME "/no-system-bus", 1);
    ::setenv("PELLIX_NO_JOURNAL", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
