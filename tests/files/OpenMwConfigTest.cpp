/*
 * Pins down how OpenMW's openmw.cfg files become lists of data folders and archives. The first
 * tests take one step each on plain strings: splitting a file into entries, unquoting a path
 * value, and turning a value into a folder. The later ones run the whole chain on real files in a
 * temporary folder, handing ReadOpenMwChain a reader and comparing the files opened, the folders
 * and the archives. Order matters in these comparisons, since the lists are compared element by
 * element.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "files/OpenMwConfig.h"
#include "platform/NativePath.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using Names = std::vector<std::string>;

// Values come out raw, with quotes and tokens still in them, because unquoting and resolving are
// separate steps. "#" starts a comment only as the first character after leading white space, so
// "/with # inside" stays whole. Keys are case-sensitive, and entries below a section header are
// not taken.
TEST(OpenMwConfigTest, LinesKeysAndComments) {
    const struct {
        const char* text;
        Names data;
        // No value means that the file has no data-local line, while "" means an empty one. The
        // two must stay apart, because an empty line removes the data-local of an earlier file. Of
        // two lines in one file the last counts.
        std::optional<std::string> dataLocal;
        Names archives;
        Names configs;
        Names replace;
    } cases[] = {
        {"data=/a\r\ndata = /b \n  data\t=\t/c\n", {"/a", "/b", "/c"}, {}, {}, {}, {}},
        {"# data=/commented\n   # data=/indented comment\ndata=/with # inside\n",
         {"/with # inside"},
         {},
         {},
         {},
         {}},
        {"data-local=/first\ndata-local=\"?userdata?data\"\n", {}, "\"?userdata?data\"", {}, {}, {}},
        {"data-local=\n", {}, "", {}, {}, {}},
        {"fallback-archive=Morrowind.bsa\nfallback-archive = \"Tribunal.bsa\"\n",
         {},
         {},
         {"Morrowind.bsa", "\"Tribunal.bsa\""},
         {},
         {}},
        {"config=?userconfig?\nconfig=\"../more\"\nreplace=config\nreplace=data\n",
         {},
         {},
         {},
         {"?userconfig?", "\"../more\""},
         {"config", "data"}},
        {"content=Morrowind.esm\nDATA=/upper\nno equals sign\ndata-locale=/x\n=/nokey\n", {}, {}, {}, {}, {}},
        {"data=/before\n[Section]\ndata=/inside\nfallback-archive=In.bsa\n", {"/before"}, {}, {}, {}, {}},
        {"", {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const OpenMwFileEntries entries = ParseOpenMwFile(c.text);
        EXPECT_EQ(entries.data, c.data);
        EXPECT_EQ(entries.dataLocal, c.dataLocal);
        EXPECT_EQ(entries.archives, c.archives);
        EXPECT_EQ(entries.configs, c.configs);
        EXPECT_EQ(entries.replace, c.replace);
    }
}

// Only a value that begins with a quote is unquoted; others come back unchanged, ampersands
// included. Inside quotes "&" makes the next character literal, so && gives & and &" gives a quote
// that does not end the path. In the "ends in &" row the final quote is therefore part of the
// result. Text after the closing quote is dropped, and a missing closing quote is tolerated.
TEST(OpenMwConfigTest, QuotedPathsWithAmpersandEscapes) {
    const struct {
        const char* value;
        const char* path;
    } cases[] = {
        {"/plain/unquoted path", "/plain/unquoted path"},
        {"/un\"quoted\" &&", "/un\"quoted\" &&"},
        {"\"/games/Morrowind/Data Files\"", "/games/Morrowind/Data Files"},
        {"\"/mods/Rock && Roll\"", "/mods/Rock & Roll"},
        {"\"/mods/&\"quoted&\"\"", "/mods/\"quoted\""},
        {"\"/mods/&x&&y\"", "/mods/x&y"},
        {"\"/mods/a\" trailing text", "/mods/a"},
        {"\"/mods/unterminated", "/mods/unterminated"},
        {"\"ends in &\"", "ends in \""},
        {"\"\"", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(OpenMwPathValue(c.value), c.path);
    }
}

// The part after a token is joined with one backslash, and a separator already there is not
// doubled: "?userdata?/data/more" ends in "openmw\data/more". Forward slashes further in stay as
// written.
TEST(OpenMwConfigTest, TokensAndRelativePaths) {
    OpenMwFolders folders;
    folders.local = "/opt/openmw";
    folders.userConfig = "/home/me/.config/openmw";
    folders.userData = "/home/me/.local/share/openmw";
    folders.globalData = "/usr/share/games/openmw";
    OpenMwFolders sandbox = folders;
    // With this set, "/app" is swapped for it, but only as a whole first folder: "/app/share/..."
    // moves while "/apple/data" does not.
    sandbox.sandboxApp = "/flatpak/files";
    OpenMwFolders noLocal = folders;
    // An empty folder makes its token unresolvable, so "?local?resources" must give "" and not a
    // path starting at the root.
    noLocal.local.clear();
    // Stands for the folder of the openmw.cfg that holds the value; relative paths are joined to
    // it without folding "..".
    const std::string here = "/etc/openmw";

    const struct {
        const char* value;
        const OpenMwFolders* install;
        // Empty where the value names no folder: an unknown or unclosed token, a token without a
        // folder, or an empty value.
        std::string folder;
    } cases[] = {
        {"?userdata?data", &folders, "/home/me/.local/share/openmw\\data"},
        {"\"?userdata?data\"", &folders, "/home/me/.local/share/openmw\\data"},
        {"?userdata?/data/more", &folders, "/home/me/.local/share/openmw\\data/more"},
        {"?userconfig?", &folders, "/home/me/.config/openmw"},
        {"?local?resources", &folders, "/opt/openmw\\resources"},
        {"?global?data", &folders, "/usr/share/games/openmw\\data"},
        {"?local?resources", &noLocal, ""},
        {"?unknown?data", &folders, ""},
        {"?mw?data", &folders, ""},
        {"?no closing token", &folders, ""},
        {"more", &folders, "/etc/openmw\\more"},
        {"\"../more\"", &folders, "/etc/openmw\\../more"},
        {"/games/Data Files", &folders, "/games/Data Files"},
        {"C:\\Games\\Morrowind\\Data Files", &folders, "C:\\Games\\Morrowind\\Data Files"},
        {"/app/share/games/openmw/data", &sandbox, "/flatpak/files\\share/games/openmw/data"},
        {"/app", &sandbox, "/flatpak/files"},
        {"/apple/data", &sandbox, "/apple/data"},
        {"/app/share", &folders, "/app/share"},
        {"", &folders, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ResolveOpenMwPath(c.value, here, *c.install), c.folder);
    }
}

// Folders named by letter below a temporary folder, each with the openmw.cfg given.
class ChainFixture {
  public:
    // A key may be nested, as "user/b" is; create_directories makes the parents too, whether or
    // not they have a file of their own.
    explicit ChainFixture(const std::map<std::string, std::string>& files) {
        for (const auto& [name, text] : files) {
            std::filesystem::create_directories(dir_.Path() / name);
            test::WriteText(dir_.Path() / name / "openmw.cfg", text);
        }
        // These are set even where the case gives no file for them, so the chain also meets
        // folders that do not exist.
        folders_.local = Folder("local");
        folders_.globalConfig = Folder("global");
        folders_.userConfig = Folder("user");
        folders_.userData = Folder("userdata");
    }

    std::string Folder(const std::string& name) const { return dir_.File(name); }
    const OpenMwFolders& Folders() const { return folders_; }

    // The names of the folders whose openmw.cfg the chain read, in order.
    Names Read(const OpenMwChain& chain) const {
        Names names;
        for (const std::string& file : chain.filesRead) {
            // Cuts off the temporary folder and then the file name, so that "user\b\openmw.cfg"
            // below it becomes "user\b". This relies on the chain building its paths from the
            // folders given, without normalizing them: "global\../c" is expected as it stands.
            std::string name = file.substr(dir_.File("").size());
            names.push_back(name.substr(0, name.size() - std::string("\\openmw.cfg").size()));
        }
        return names;
    }
    // The data folders, those below the temporary folder by their name below it.
    Names Data(const OpenMwChain& chain) const {
        Names names;
        // rfind with position 0 matches only at the start. Folders such as "/global" are not below
        // the temporary folder and stay whole.
        for (const std::string& folder : chain.dataFolders)
            names.push_back(folder.rfind(dir_.File(""), 0) == 0 ? folder.substr(dir_.File("").size())
                                                                : folder);
        return names;
    }

  private:
    test::TempDir dir_;
    OpenMwFolders folders_;
};

// The reader handed to the chain, whose paths use backslashes and so need converting before a file
// is opened.
std::string ReadWhole(const std::string& path) {
    return test::ReadText(ToNativePath(path));
}

// A replace line acts on what earlier files gave, never on its own file, wherever it stands there:
// "Mine.bsa" survives the replace=fallback-archive below it. data-local is held back until the
// whole chain is read, so "/second" from the user's file comes after "/c" from a file read later.
TEST(OpenMwConfigTest, ChainOfFilesInOpenMwsOrder) {
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        // Lists files opened, including those whose entries a later replace=config dropped: "user"
        // stays here although "/user" is missing from the data.
        Names read;
        Names data;
        Names archives;
    } cases[] = {
        {"the file beside the program replaces the global one",
         {{"local", "data=/local\n"}, {"global", "data=/global\n"}, {"user", "data=/user\n"}},
         {"local", "user"},
         {"/local", "/user"},
         {}},
        {"without config= lines the user's file follows the global one, data-local comes last",
         {{"global", "data=/global\ndata-local=\"?userdata?data\"\nfallback-archive=Morrowind.bsa\n"},
          {"user", "data=/user\nfallback-archive=Tribunal.bsa\n"}},
         {"global", "user"},
         {"/global", "/user", "userdata\\data"},
         {"Morrowind.bsa", "Tribunal.bsa"}},
        {"config= lines are followed depth first, in their order, relative to their file",
         {{"global", "data=/global\nconfig=?userconfig?\nconfig=../c\n"},
          {"user", "data=/user\nconfig=b\n"},
          {"user/b", "data=/b\n"},
          {"c", "data=/c\n"}},
         {"global", "user", "user\\b", "global\\../c"},
         {"/global", "/user", "/b", "/c"},
         {}},
        {"with config= lines the user's file is read only where one names it",
         {{"global", "data=/global\nconfig=c\n"}, {"global/c", "data=/c\n"}, {"user", "data=/user\n"}},
         {"global", "global\\c"},
         {"/global", "/c"},
         {}},
        {"replace=data drops the data folders of the files before",
         {{"global", "data=/global\nconfig=?userconfig?\n"},
          {"user", "replace=data\ndata=/user\nfallback-archive=User.bsa\n"}},
         {"global", "user"},
         {"/user"},
         {"User.bsa"}},
        {"replace=fallback-archive drops the archives of the files before",
         {{"global", "fallback-archive=Morrowind.bsa\nconfig=?userconfig?\n"},
          {"user", "fallback-archive=Mine.bsa\nreplace=fallback-archive\n"}},
         {"global", "user"},
         {},
         {"Mine.bsa"}},
        {"replace=config drops every file read before but the first",
         {{"global", "data=/global\nconfig=?userconfig?\nconfig=c\n"},
          {"user", "data=/user\n"},
          {"global/c", "data=/c\nreplace=config\n"}},
         {"global", "user", "global\\c"},
         {"/global", "/c"},
         {}},
        {"a later data-local replaces an earlier one, an empty one removes it",
         {{"global", "data-local=/first\nconfig=?userconfig?\nconfig=c\n"},
          {"user", "data-local=/second\n"},
          {"global/c", "data=/c\n"}},
         {"global", "user", "global\\c"},
         {"/c", "/second"},
         {}},
        {"an empty data-local removes the earlier one",
         {{"global", "data-local=/first\n"}, {"user", "data-local=\n"}},
         {"global", "user"},
         {},
         {}},
        {"a folder is read once, however often it is named",
         {{"global", "config=?userconfig?\nconfig=../global\n"},
          {"user", "data=/user\nconfig=.\nconfig=../user/\nconfig=../global\n"}},
         {"global", "user"},
         {"/user"},
         {}},
        {"without a first file the user's is read alone",
         {{"user", "data=/user\ndata=relative\n"}},
         {"user"},
         {"/user", "user\\relative"},
         {}},
        {"unknown tokens and missing files are passed over",
         {{"global", "data=?mw?data\ndata=/global\nconfig=missing\nconfig=?userconfig?\n"},
          {"user", "data=/user\n"}},
         {"global", "user"},
         {"/global", "/user"},
         {}},
        {"nothing there", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new temporary folder for each row keeps the files of one case out of the next.
        const ChainFixture fixture(c.files);
        const OpenMwChain chain = ReadOpenMwChain(fixture.Folders(), ReadWhole);
        EXPECT_EQ(fixture.Read(chain), c.read);
        EXPECT_EQ(fixture.Data(chain), c.data);
        EXPECT_EQ(chain.archives, c.archives);
    }
}

// The missing local file is tried before the global one, then the two config= lines in their
// order. Places include failed tries; filesRead holds only the global file, the one that exists.
TEST(OpenMwConfigTest, PlacesLookedAtNameEveryFileTried) {
    const ChainFixture fixture(
        std::map<std::string, std::string>{{"global", "config=?userconfig?\nconfig=gone\n"}});
    const OpenMwChain chain = ReadOpenMwChain(fixture.Folders(), ReadWhole);
    const std::string file = "\\openmw.cfg";
    EXPECT_EQ(chain.placesLooked,
              (Names{fixture.Folder("local") + file, fixture.Folder("global") + file,
                     fixture.Folder("user") + file, fixture.Folder("global") + "\\gone" + file}));
    EXPECT_EQ(chain.filesRead, (Names{fixture.Folder("global") + file}));
}

TEST(OpenMwConfigTest, AChainThatKeepsNamingNewFoldersEnds) {
    // Each file names a folder below itself, which holds the same file (a link to its own folder).
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "global");
    // "config=global" is relative, so each level gives a longer path that the rule of reading a
    // folder once does not recognize as the same folder.
    test::WriteText(dir.Path() / "global" / "openmw.cfg", "data=/d\nconfig=global\n");
    OpenMwFolders folders;
    folders.globalConfig = dir.File("global");
    std::error_code error;
    std::filesystem::create_directory_symlink(dir.Path() / "global", dir.Path() / "global" / "global", error);
    if (error) GTEST_SKIP() << "no folder links here";
    const OpenMwChain chain = ReadOpenMwChain(folders, ReadWhole);
    // The chain has to stop by itself, after 64 files at the latest. The next check makes sure
    // that the link was followed at all, as a single file would pass this one.
    EXPECT_LE(chain.filesRead.size(), 64u);
    EXPECT_GT(chain.filesRead.size(), 1u);
    // Parentheses, not braces, give as many copies of "/d" as files were read: equal data folders
    // are not merged.
    EXPECT_EQ(chain.dataFolders, Names(chain.filesRead.size(), "/d"));
}

}  // namespace
}  // namespace velmora
