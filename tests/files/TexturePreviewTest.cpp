#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "files/PreviewFakes.h"
#include "files/TexturePreview.h"
#include "platform/FileServices.h"
#include "platform/NativePath.h"
#include "support/BsaFixture.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::FakePreviewView;
using test::TempDir;

// Plays DevIL with files of a made-up format: a texture is "TEXTURE:" and its
// picture, the converted file is "BM" and the picture. As DevIL does, it never
// writes over an existing file and cannot create one in a missing folder.
class ScriptedCodec : public ImageCodec {
  public:
    bool LoadImage(const std::string& path) override {
        ++loads;
        lastLoaded = path;
        std::error_code ignored;
        if (!fs::is_regular_file(ToNativePath(path), ignored)) return false;
        const std::string content = test::ReadText(ToNativePath(path));
        if (content.rfind("TEXTURE:", 0) != 0) return false;
        current_ = content.substr(8);
        return true;
    }
    bool LoadImageBytes(const std::string& name, const std::vector<unsigned char>& bytes) override {
        ++loads;
        lastLoaded = "memory:" + name;
        const std::string content(bytes.begin(), bytes.end());
        if (content.rfind("TEXTURE:", 0) != 0) return false;
        current_ = content.substr(8);
        return true;
    }
    bool SaveImage(const std::string& path) override {
        ++saves;
        const fs::path native = ToNativePathForCreate(path);
        std::error_code ignored;
        if (fs::exists(native, ignored) || !fs::is_directory(native.parent_path(), ignored)) return false;
        const std::string content = (writesUnreadable ? "XX" : "BM") + current_;
        test::WriteText(native, content);
        if (handsOver) buffer_.assign(content.begin(), content.end());
        savedValid_ = handsOver;
        return true;
    }
    // Where it hands over, it keeps what it wrote as DevIL's codec does.
    std::span<const unsigned char> LastSaved() const override {
        return savedValid_ ? std::span<const unsigned char>(buffer_) : std::span<const unsigned char>();
    }
    bool ExchangeBuffer(std::vector<unsigned char>& buffer) override {
        if (!handsOver) return false;
        if (!savedValid_) buffer_.clear();
        buffer_.swap(buffer);
        savedValid_ = false;
        return true;
    }

    int loads = 0;
    int saves = 0;
    std::string lastLoaded;
    bool writesUnreadable = false;
    bool handsOver = false;
    std::vector<unsigned char> buffer_;

  private:
    std::string current_;
    bool savedValid_ = false;
};

std::string DecodeScriptedBitmap(const std::vector<unsigned char>& bytes) {
    const std::string content(bytes.begin(), bytes.end());
    if (content.rfind("BM", 0) != 0) throw Error("Bitmap image is not valid");
    return content.substr(2);
}

class TexturePreviewTest : public ::testing::Test {
  protected:
    TexturePreviewTest() {
        fs::create_directories(root_.Path() / "Morrowind" / "Data Files" / "Textures");
        fs::create_directories(root_.Path() / "temp");
        // What the user saw before this refresh.
        view_.picture_ = "previous";
        view_.status_ = " before";
    }

    // Paths are composed the Windows way, as the program does.
    std::string GameDataDir() const { return root_.File("Morrowind") + "\\Data Files"; }
    fs::path TexturesFolder() const { return root_.Path() / "Morrowind" / "Data Files" / "Textures"; }
    std::string TempFolder() const { return root_.File("temp") + "\\"; }
    fs::path PreviewFile() const { return root_.Path() / "temp" / "temp.bmp"; }

    void Refresh(const std::string& name, bool useCd = false, const std::string& cdPath = "") {
        preview_.Refresh(name, {GameDataDir(), useCd, cdPath}, tempDir_);
    }

    TempDir root_;
    std::string tempDir_ = TempFolder();
    ScriptedCodec codec_;
    FakePreviewView view_{DecodeScriptedBitmap};
    TexturePreview preview_{codec_, SystemFileServices(), view_};
};

enum class Texture { kNowhere, kUnreadable, kReadable };
enum class Leftover { kNone, kReadableBitmap, kUnreadableBitmap };

struct OutcomeCase {
    const char* name;
    Texture texture;
    bool tempDirExists;
    Leftover leftover;           // a "temp.bmp" lying in TempDir before the refresh
    bool codecWritesUnreadable;  // the converted file is one the picture cannot read
    bool visible;
    const char* status;
    const char* picture;
    const char* error;  // nullptr: none; "{preview}" stands for the preview file
    int loads;
    int saves;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

// Each row with a codec that keeps no copy (the file is read back) and with one
// that hands the bytes it wrote over.
class PreviewOutcomeTest : public TexturePreviewTest,
                           public ::testing::WithParamInterface<std::tuple<OutcomeCase, bool>> {};

TEST_P(PreviewOutcomeTest, ShowsWhatTheOutcomeTableSays) {
    const OutcomeCase& c = std::get<0>(GetParam());
    codec_.handsOver = std::get<1>(GetParam());
    if (c.texture == Texture::kUnreadable) test::WriteText(TexturesFolder() / "tx_rock.dds", "not a texture");
    if (c.texture == Texture::kReadable) test::WriteText(TexturesFolder() / "tx_rock.dds", "TEXTURE:rock");
    if (!c.tempDirExists) tempDir_ = root_.File("no such folder") + "\\";
    if (c.leftover == Leftover::kReadableBitmap) test::WriteText(PreviewFile(), "BMstale");
    if (c.leftover == Leftover::kUnreadableBitmap) test::WriteText(PreviewFile(), "garbage");
    codec_.writesUnreadable = c.codecWritesUnreadable;

    std::string error;
    try {
        Refresh("tx_rock.dds");
    } catch (const Error& e) {
        error = e.what();
    }

    EXPECT_EQ(view_.visible_, c.visible);
    EXPECT_EQ(view_.status_, c.status);
    EXPECT_EQ(view_.picture_, c.picture);
    std::string expectedError = c.error == nullptr ? "" : c.error;
    if (expectedError == "{preview}") expectedError = "Cannot open file " + tempDir_ + "temp.bmp";
    EXPECT_EQ(error, expectedError);
    EXPECT_EQ(codec_.loads, c.loads);
    EXPECT_EQ(codec_.saves, c.saves);
    // The preview file never outlives a refresh, and nothing else is made.
    EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
    EXPECT_FALSE(fs::exists(root_.Path() / "no such folder"));
}

const OutcomeCase kOutcomes[] = {
    {"NotFound", Texture::kNowhere, true, Leftover::kNone, false, false, " Image not found", "previous",
     nullptr, 0, 0},
    {"Unreadable", Texture::kUnreadable, true, Leftover::kNone, false, false, " Image load error", "previous",
     nullptr, 1, 0},
    {"Converted", Texture::kReadable, true, Leftover::kNone, false, true, "", "rock", nullptr, 1, 1},
    {"TempDirMissing", Texture::kReadable, false, Leftover::kNone, false, false, " Image convert error",
     "previous", "{preview}", 1, 1},
    {"StaleBitmapThatLoads", Texture::kReadable, true, Leftover::kReadableBitmap, false, false, "", "stale",
     nullptr, 1, 1},
    {"StaleBitmapThatDoesNotLoad", Texture::kReadable, true, Leftover::kUnreadableBitmap, false, false,
     " Image convert error", "previous", "Bitmap image is not valid", 1, 1},
    {"ConvertedButNotLoadable", Texture::kReadable, true, Leftover::kNone, true, true, " before", "previous",
     "Bitmap image is not valid", 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, PreviewOutcomeTest,
                         ::testing::Combine(::testing::ValuesIn(kOutcomes), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "HandedOver" : "ReadBack");
                         });

std::vector<unsigned char> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The bytes written go to the picture without a copy, and the picture's bytes
// before go back to the codec to be written over next time.
TEST_F(TexturePreviewTest, TheBytesWrittenAndThePicturesBeforeChangePlaces) {
    codec_.handsOver = true;
    test::WriteText(TexturesFolder() / "one.tga", "TEXTURE:one");
    test::WriteText(TexturesFolder() / "two.tga", "TEXTURE:two");
    Refresh("one.tga");
    EXPECT_EQ(view_.kept_, Bytes("BMone"));
    Refresh("two.tga");
    EXPECT_EQ(view_.picture_, "two");
    EXPECT_EQ(view_.kept_, Bytes("BMtwo"));
    EXPECT_EQ(codec_.buffer_, Bytes("BMone"));
    EXPECT_TRUE(codec_.LastSaved().empty());

    // A picture that cannot be shown stays with the codec, and the one before stays shown.
    codec_.writesUnreadable = true;
    EXPECT_THROW(Refresh("one.tga"), Error);
    EXPECT_EQ(view_.picture_, "two");
    EXPECT_EQ(view_.kept_, Bytes("BMtwo"));
    EXPECT_EQ(codec_.buffer_, Bytes("XXone"));
    EXPECT_FALSE(fs::exists(PreviewFile()));
}

TEST_F(TexturePreviewTest, GoodTextureAfterFailedOnesShowsItAndClearsTheStatus) {
    test::WriteText(TexturesFolder() / "broken.tga", "not a texture");
    test::WriteText(TexturesFolder() / "good.tga", "TEXTURE:good");
    Refresh("missing.tga");
    Refresh("broken.tga");
    ASSERT_EQ(view_.status_, " Image load error");
    Refresh("good.tga");
    EXPECT_TRUE(view_.visible_);
    EXPECT_EQ(view_.status_, "");
    EXPECT_EQ(view_.picture_, "good");
}

TEST_F(TexturePreviewTest, SearchesTheCdFoldersOnlyWhileTheSwitchPassedInIsOn) {
    fs::create_directories(root_.Path() / "cd" / "Data Files" / "Textures" / "tx");
    test::WriteText(root_.Path() / "cd" / "Data Files" / "Textures" / "tx" / "cd_only.dds",
                    "TEXTURE:from cd");
    const std::string cdPath = root_.File("cd");

    Refresh("tx\\cd_only.dds", false, cdPath);
    EXPECT_EQ(view_.status_, " Image not found");

    Refresh("tx\\cd_only.dds", true, cdPath);
    EXPECT_EQ(view_.picture_, "from cd");
    // The codec gets the path exactly as the search composed it.
    EXPECT_EQ(codec_.lastLoaded, cdPath + "\\Data Files\\Textures\\tx\\cd_only.dds");
}

// The game loads a texture's ".dds" stand-in before the file of the name
// itself; the preview shows what the game shows, and the search path only
// where the game has nothing of that name.
TEST_F(TexturePreviewTest, ShowsTheDdsStandInTheGameLoadsBeforeTheFileOfTheName) {
    GameDataView gameData(MorrowindSources(root_.File("Morrowind")));
    test::WriteText(TexturesFolder() / "foo.tga", "TEXTURE:tga");
    test::WriteText(TexturesFolder() / "foo.dds", "TEXTURE:dds");
    const fs::path cd = root_.Path() / "cd";
    fs::create_directories(cd);
    test::WriteText(cd / "cd_only.tga", "TEXTURE:cd");
    gameData.Refresh();
    preview_.SetGameData(&gameData);

    const std::string textures = GameDataDir() + "\\Textures\\";
    const struct {
        const char* name;
        const char* picture;
        TextureLocation found;
    } cases[] = {
        {"foo.tga", "dds", {TextureLocation::Kind::File, textures + "foo.dds", {}}},
        {"textures\\FOO.TGA", "dds", {TextureLocation::Kind::File, textures + "foo.dds", {}}},
        {"cd_only.tga", "cd", {TextureLocation::Kind::File, root_.File("cd") + "\\cd_only.tga", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refresh(c.name, true, root_.File("cd"));
        EXPECT_EQ(view_.picture_, c.picture);
        EXPECT_EQ(preview_.Locate(c.name, {GameDataDir(), true, root_.File("cd")}), c.found);
    }
}

// The CD's Data Files is the game's data as it comes on the CD: the game's name
// rules find its textures, the ".dds" stand-in first, while the CD is switched on.
TEST_F(TexturePreviewTest, FindsTheCdsTexturesByTheGamesRules) {
    const fs::path cdTextures = root_.Path() / "cd" / "Data Files" / "Textures";
    fs::create_directories(cdTextures / "rf");
    test::WriteText(cdTextures / "tx_book_pages_04.dds", "TEXTURE:book");
    test::WriteText(cdTextures / "tx_book_pages_04.tga", "TEXTURE:book tga");
    test::WriteText(cdTextures / "rf" / "deck.tga", "TEXTURE:deck");
    test::WriteText(cdTextures / "book.tga", "TEXTURE:bare book");
    const std::string cd = root_.File("cd");
    const std::string onCd = cd + "\\Data Files\\Textures\\";
    const struct {
        const char* name;
        bool cdSwitch;
        TextureLocation found;
        const char* status;
    } cases[] = {
        {"Tx_book_pages_04.tga", true, {TextureLocation::Kind::File, onCd + "Tx_book_pages_04.dds", {}}, ""},
        {"textures/tx_book_pages_04.bmp",
         true,
         {TextureLocation::Kind::File, onCd + "tx_book_pages_04.dds", {}},
         ""},
        {"\\TEXTURES\\RF\\deck.tga", true, {TextureLocation::Kind::File, onCd + "RF\\deck.tga", {}}, ""},
        {"other\\book.tga", true, {TextureLocation::Kind::File, onCd + "book.tga", {}}, ""},
        {"other\\deck.tga", true, {}, " Image not found"},
        {"Tx_book_pages_04.tga", false, {}, " Image not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preview_.Locate(c.name, {GameDataDir(), c.cdSwitch, cd}), c.found);
        Refresh(c.name, c.cdSwitch, cd);
        EXPECT_EQ(view_.status_, c.status);
    }
}

TEST_F(TexturePreviewTest, ShowsWhatTheGameLoadsFromItsArchivesBeforeTheSearchPath) {
    // The game's own data lies elsewhere than the search path looks.
    const fs::path data = root_.Path() / "Game" / "Data Files";
    fs::create_directories(data / "Textures");
    test::WriteText(data / "Textures" / "tx_loose.dds", "TEXTURE:loose");
    test::WriteBytes(data / "Morrowind.bsa", test::MakeBsa({{"textures\\tx_archived.dds", "TEXTURE:archived"},
                                                            {"textures\\tx_broken.dds", "garbage"}}));
    GameDataView gameData(MorrowindSources(root_.File("Game")));
    gameData.Refresh();
    preview_.SetGameData(&gameData);
    test::WriteText(TexturesFolder() / "tx_archived.tga", "TEXTURE:search path");
    test::WriteText(TexturesFolder() / "tx_search.tga", "TEXTURE:search path");

    const std::string loose = root_.File("Game") + "\\Data Files\\Textures\\tx_loose.dds";
    const struct {
        const char* name;
        const char* status;
        const char* picture;
        const char* loaded;
    } cases[] = {
        {"tx_archived.tga", "", "archived", "memory:textures\\tx_archived.dds"},
        {"tx_search.tga", "", "search path", nullptr},
        {"Textures\\Sub\\TX_ARCHIVED.tga", "", "archived", "memory:textures\\tx_archived.dds"},
        {"tx_loose.tga", "", "loose", loose.c_str()},
        {"tx_broken.tga", " Image load error", "loose", "memory:textures\\tx_broken.dds"},
        {"tx_nowhere.tga", " Image not found", "loose", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refresh(c.name);
        EXPECT_EQ(view_.status_, c.status);
        EXPECT_EQ(view_.picture_, c.picture);
        if (c.loaded != nullptr) {
            EXPECT_EQ(codec_.lastLoaded, c.loaded);
        }
    }
    // Nothing extracted is left anywhere.
    EXPECT_TRUE(test::ListFiles(root_.Path() / "temp").empty());
    EXPECT_EQ(test::ListFiles(data), (std::vector<std::string>{"Morrowind.bsa", "Textures/tx_loose.dds"}));
}

}  // namespace
}  // namespace velmora
