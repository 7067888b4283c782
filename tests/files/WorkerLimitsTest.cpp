#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "files/WorkerCodec.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Only a save's conversion to DDS, whose compression time grows with the picture,
// is given the longer limit; reading and every other format (the preview's
// bitmap among them) keep the limit that ends a library hanging on a damaged texture.
TEST(WorkerLimitsTest, OnlyAConversionToDdsHasTheLongerLimit) {
    const ImageWorkerLimits limits{std::uint64_t{1} << 30, 20s, 180s};
    const struct {
        const char* extension;
        std::chrono::milliseconds limit;
    } cases[] = {
        {".dds", 180s}, {".DDS", 180s}, {".Dds", 180s}, {".bmp", 20s},  {".tga", 20s},
        {".png", 20s},  {".jpg", 20s},  {"", 20s},      {".ddsx", 20s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(EncodeTimeLimit(limits, c.extension), c.limit);
    }
    // A longer ordinary limit (a test's, a slow machine's) is never shortened.
    EXPECT_EQ(EncodeTimeLimit({std::uint64_t{1} << 30, 300s, 180s}, ".dds"), 300s);
    // The program's own limits: 20 s, and for the compression long enough for a
    // 4096 by 4096 texture on a slow, busy machine.
    const ImageWorkerLimits program;
    EXPECT_EQ(EncodeTimeLimit(program, ".bmp"), 20s);
    EXPECT_GE(EncodeTimeLimit(program, ".dds"), 120s);
}

}  // namespace
}  // namespace velmora
