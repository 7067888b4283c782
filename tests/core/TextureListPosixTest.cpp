// Memory of the texture list, which only a POSIX system can measure here.

#include <gtest/gtest.h>

#include "core/MeshImage.h"
#include "core/TextureList.h"
#include "support/AddressSpaceLimit.h"
#include "support/CraftedMesh.h"

namespace velmora {
namespace {

// A quarter of a megabyte of records inside each other's names names about a
// gigabyte; the list built from them must not hold those bytes once per name.
TEST(TextureListPosixTest, EntriesOfOverlappingLongNamesNeedMemoryInProportionToTheFile) {
#ifdef VELMORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves address space of its own";
#else
    const std::size_t size = 256 * 1024;
    const std::vector<std::uint8_t> bytes = test::OverlappingNamesMesh(size);
    const int outcome = test::RunWithinAddressSpace(32 * size, [&] {
        TMeshImage image;
        image.MeshBytes = bytes;
        image.MeshBytes.resize(size + MeshSpareBytes, 0);
        image.MeshLength = static_cast<std::int32_t>(size);
        const std::vector<TTextureRef> refs = FindTextureRecords(image);
        TextureList list;
        BuildTextureEntries(list, refs);
        if (list.Count() != size / NameOffset) return 2;
        // Every entry names what the scan found, and the last one (the shortest) too.
        for (std::size_t i = 0; i < list.Count(); ++i) {
            if (list[i].OrigName != refs[i].Name || list[i].Name != refs[i].Name) return 1;
        }
        return 0;
    });
    EXPECT_EQ(outcome, 0);
#endif
}

}  // namespace
}  // namespace velmora
