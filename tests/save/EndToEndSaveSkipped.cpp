/*
 * Reports the end-to-end save test as skipped, with its reason, running nothing.
 */
#include <gtest/gtest.h>

TEST(EndToEndSaveTest, SavesThroughTheGameRegistryAndWineDrives) {
    GTEST_SKIP() << "needs the platform file services, the registry and the game folders (velmora_files), "
                    "which this tree does not build yet";
}
