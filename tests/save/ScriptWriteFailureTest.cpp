// A script write that fails half way, made with a file size limit: the device
// takes no more, as on a full disk.
#include <numeric>

#include "SaveWorkflowFixture.h"
#include "support/FileSizeLimit.h"

namespace velmora::test {
namespace {

std::string Text(const Lines& lines) {
    return std::accumulate(lines.begin(), lines.end(), std::string(),
                           [](std::string text, const std::string& line) { return text + line + "\r\n"; });
}

TEST_F(SaveWorkflowTest, ScriptWriteFailingForAnEntryEndsTheSaveAfterItsPlacement) {
    Load({"tx_a.dds", "tx_b.dds", "tx_c.dds"});
    PutOriginal("tx_a.dds", "a");
    PutOriginal("tx_b.dds", "b");
    PutOriginal("tx_c.dds", "c");
    Rename(0, "tx_x.dds");
    Rename(1, "tx_y.dds");
    Rename(2, "tx_z.dds");
    const std::string complete =
        Text(Complete({Expand(kCopied, CdPath() + "tx_a.dds", TexturesDir() + "tx_x.dds"),
                       Expand(kCopied, CdPath() + "tx_b.dds", TexturesDir() + "tx_y.dds"),
                       Expand(kCopied, CdPath() + "tx_c.dds", TexturesDir() + "tx_z.dds")}));
    // Room for the header, the first group and a few bytes of the second.
    const std::size_t secondGroup = complete.find("REM texture copied", Text(Header()).size() + 1);
    const std::size_t room = secondGroup + 5;

    const IoError error = [&] {
        const ScopedFileSizeLimit limit(room);
        EXPECT_TRUE(limit.Active());
        return SaveFailing("chest02.nif");
    }();

    EXPECT_EQ(error.Code(), kErrorDiskFull);
    const std::string script = ReadText(dir_.Path() / "chest02.LOG");
    EXPECT_EQ(script.size(), room);
    EXPECT_EQ(script, complete.substr(0, room));
    // The failing entry was placed before its lines; the next one was not touched.
    // The loaded mesh stays as loaded.
    EXPECT_EQ(ImageContent(), mesh_.Bytes);
    EXPECT_EQ(ListFiles(dir_.Path()),
              (Lines{"CD/tx_a.dds", "CD/tx_b.dds", "CD/tx_c.dds", "Game/Data Files/Textures/tx_x.dds",
                     "Game/Data Files/Textures/tx_y.dds", "chest02.LOG", "loaded.nif"}));
}

}  // namespace
}  // namespace velmora::test
