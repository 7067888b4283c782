// Bad input for the mesh layer that only a POSIX system can stage: a real full
// file system, a file the user may not read, a device chosen as a mesh.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>

#include "core/MeshImage.h"
#include "platform/Error.h"
#include "support/AddressSpaceLimit.h"
#include "support/CraftedMesh.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using test::ListFiles;
using test::ReadBytes;
using test::SmallFileSystem;
using test::WriteBytes;
using Bytes = std::vector<unsigned char>;

TMeshImage ImageOfSize(std::size_t size) {
    TMeshImage image;
    image.MeshBytes.assign(size + MeshSpareBytes, 0);
    for (std::size_t i = 0; i < size; ++i) image.MeshBytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    image.MeshLength = static_cast<std::int32_t>(size);
    return image;
}

TEST(MeshImagePosixTest, SaveOntoAFullFileSystemKeepsTheOldFileWhole) {
    struct Case {
        const char* what;
        std::size_t oldSize;  // 0: no file there before
        std::size_t meshSize;
        std::size_t files;  // most files the file system may hold
        bool fits;
    };
    // 64 KiB of room. The new mesh is written beside the old file before it
    // replaces it, so both must fit at once.
    const Case cases[] = {
        {"mesh larger than the free space", 3000, 100 * 1024, 0, false},
        {"mesh that would fit only in place of the old file", 40 * 1024, 40 * 1024, 0, false},
        {"no room for one more file", 3000, 100, 2, false},
        {"new file larger than the room", 0, 80 * 1024, 0, false},
        {"mesh that fits beside the old file", 3000, 20 * 1024, 0, true},
    };
    for (const Case& c : cases) {
        std::string whyNot;
        const auto disk = SmallFileSystem::Mount(64 * 1024, c.files, whyNot);
        if (disk == nullptr) {
            GTEST_SKIP() << whyNot;
        }
        const Bytes old(c.oldSize, 0x11);
        if (c.oldSize > 0) WriteBytes(disk->Path() / "target.nif", old);
        const TMeshImage image = ImageOfSize(c.meshSize);
        try {
            WriteMeshImage(image, disk->File("target.nif"));
            EXPECT_TRUE(c.fits) << c.what << ": reported as written";
            EXPECT_EQ(ReadBytes(disk->Path() / "target.nif"),
                      Bytes(image.MeshBytes.begin(), image.MeshBytes.begin() + image.MeshLength))
                << c.what;
        } catch (const IoError& error) {
            EXPECT_FALSE(c.fits) << c.what << ": " << error.what();
            EXPECT_EQ(error.Code(), kErrorDiskFull) << c.what;
            EXPECT_STREQ(error.what(), "Disk full") << c.what;
            if (c.oldSize > 0) {
                EXPECT_EQ(ReadBytes(disk->Path() / "target.nif"), old) << c.what;
            }
        }
        // Nothing half written is left behind, whatever happened.
        const auto expected =
            c.oldSize > 0 || c.fits ? std::vector<std::string>{"target.nif"} : std::vector<std::string>{};
        EXPECT_EQ(ListFiles(disk->Path()), expected) << c.what;
    }
}

// Runs in a child process that is not root: 0 when the load failed with "File
// access denied" and left the image as it was.
int LoadUnreadable(const std::string& path) {
    TMeshImage image = ImageOfSize(10);
    const TMeshImage before = image;
    try {
        LoadMeshImage(image, path);
        return 2;
    } catch (const IoError& error) {
        if (error.Code() != kErrorAccessDenied) return 3;
    }
    return image.MeshBytes == before.MeshBytes && image.MeshLength == before.MeshLength ? 0 : 4;
}

TEST(MeshImagePosixTest, UnreadableMeshFailsWithAccessDeniedAndKeepsTheImage) {
    test::TempDir dir;
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all, std::filesystem::perm_options::add);
    const auto locked = dir.Path() / "locked.nif";
    WriteBytes(locked, Bytes(100, 1));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const auto lockedFolder = dir.Path() / "locked";
    std::filesystem::create_directory(lockedFolder);
    WriteBytes(lockedFolder / "mesh.nif", Bytes(100, 1));
    std::filesystem::permissions(lockedFolder, std::filesystem::perms::none);

    EXPECT_EQ(test::RunWithoutRoot(LoadUnreadable, locked.string()), 0) << "file without read permission";
    EXPECT_EQ(test::RunWithoutRoot(LoadUnreadable, (lockedFolder / "mesh.nif").string()), 0)
        << "file in a folder without permission";
}

TEST(MeshImagePosixTest, DeviceChosenAsMeshLoadsAsAnEmptyMeshWithoutBlocking) {
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        TMeshImage image = ImageOfSize(100);
        LoadMeshImage(image, device);
        EXPECT_EQ(image.MeshLength, 0) << device;
        EXPECT_EQ(image.MeshBytes, std::vector<std::uint8_t>(MeshSpareBytes, 0)) << device;
        EXPECT_TRUE(FindTextureRecords(image).empty()) << device;
    }
}

TEST(MeshImagePosixTest, NamedPipeChosenAsMeshLoadsAsAnEmptyMeshWithoutWaitingForAWriter) {
    test::TempDir dir;
    const std::string pipe = dir.File("mesh.nif");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TMeshImage image = ImageOfSize(100);
    LoadMeshImage(image, pipe);
    EXPECT_EQ(image.MeshLength, 0);
    EXPECT_TRUE(FindTextureRecords(image).empty());
}

// Names of external files longer than 48 bytes are taken whole, and a record may
// stand inside another's name: a quarter of a megabyte of such records names
// about a gigabyte of bytes, none of which the scan may copy.
TEST(MeshImagePosixTest, ScanOfOverlappingLongNamesNeedsMemoryInProportionToTheFile) {
#ifdef VELMORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves address space of its own";
#else
    test::TempDir dir;
    const std::size_t size = 256 * 1024;
    WriteBytes(dir.Path() / "crafted.nif", test::OverlappingNamesMesh(size));
    const std::size_t records = size / NameOffset;
    const int outcome = test::RunWithinAddressSpace(32 * size, [&] {
        TMeshImage image;
        LoadMeshImage(image, dir.File("crafted.nif"));
        return FindTextureRecords(image).size() == records ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);
#endif
}

}  // namespace
}  // namespace velmora
