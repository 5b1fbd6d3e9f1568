// The main of every GoogleTest program: the environment the tests rely on, then the tests.
// Values already set by the caller win.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QUILLON_SOURCE_DIR", QUILLON_TEST_SOURCE_DIR, 0);
    setenv("QUILLON_BUILD_DIR", QUILLON_TEST_BUILD_DIR, 0);
    // No test opens a real window or sound device unless it asks for one itself.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
