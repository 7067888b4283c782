#include <gtest/gtest.h>

#include <filesystem>

#include "cli/MeshFixture.h"
#include "cli/RunCli.h"
#include "support/FakeWinePrefix.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// A file without texture records is no clean mesh: check names it on standard
// error and fails, beside a mesh whose textures the game all has, whose output
// stays as it was.
TEST(CliCheckNoTextures, AFileWithoutTextureRecordsIsNamedAndFails) {
    test::FakeWinePrefix wine;
    wine.WriteGameKey("C:\\Games\\Morrowind");
    const fs::path textures = wine.Drive('c') / "Games" / "Morrowind" / "Data Files" / "Textures";
    fs::create_directories(textures);
    test::WriteText(textures / "tx_here.dds", "a");
    const fs::path work = wine.Root() / "work";
    fs::create_directories(work);
    test::WriteBytes(work / "good.nif", test::MeshWithTextures({"tx_here.tga"}));
    test::WriteText(work / "notes.nif", "not a mesh at all");
    std::vector<unsigned char> cut = test::MeshWithTextures({"tx_here.tga"});
    cut.resize(20);
    test::WriteBytes(work / "cut.nif", cut);

    const CliResult good = RunCli({"check", (work / "good.nif").string()}, {}, work.string());
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "mesh\toffset\tname\n");
    EXPECT_EQ(good.err, "");

    for (const char* name : {"notes.nif", "cut.nif"}) {
        SCOPED_TRACE(name);
        const std::string path = (work / name).string();
        const CliResult check = RunCli({"check", (work / "good.nif").string(), path}, {}, work.string());
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, "mesh\toffset\tname\n") << "the rows as before";
        EXPECT_EQ(check.err, "velmora-cli: No textures found in " + path + "\n");
        // list only lists: an empty file is no failure there.
        const CliResult list = RunCli({"list", path}, {}, work.string());
        EXPECT_EQ(list.status, 0);
        EXPECT_EQ(list.err, "");
    }
}

}  // namespace
}  // namespace velmora
