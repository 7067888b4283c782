// The POSIX registry: per-user keys in a Registry Editor file, machine-wide keys
// also from the Wine prefix's system.reg.
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "platform/posix/RegistryFile.h"
#include "support/FakeWinePrefix.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::FakeWinePrefix;

// Builds string data the way a registry value holds it, with its closing zero: "AB" becomes 41 42
// 00, and empty text is one zero byte.
Bytes Text(const std::string& text, bool nul = true) {
    Bytes bytes(text.begin(), text.end());
    if (nul) bytes.push_back(0);
    return bytes;
}

// The result of one lookup. As it starts out it means "missing", so tests compare with Read{} to
// say that nothing was found.
struct Read {
    bool found = false;
    std::uint32_t type = 0;
    Bytes data;
    // Compares the type as well, so a failed lookup that leaves a type behind is not equal to
    // Read{}.
    bool operator==(const Read&) const = default;
};

// The test framework prints mismatches through this. Bytes are cast to int so that they appear as
// numbers, not as characters.
std::ostream& operator<<(std::ostream& out, const Read& read) {
    out << (read.found ? "type " + std::to_string(read.type) + ":" : std::string("missing"));
    for (const auto byte : read.data) out << ' ' << static_cast<int>(byte);
    return out;
}

// Opens a fresh accessor, as the program does for each use, and reads one value.
Read ReadOne(RegistryRoot root, const std::string& key, const std::string& name) {
    auto registry = OpenSystemRegistry();
    Read read;
    if (!registry->OpenKeyReadOnly(root, key)) return read;
    std::uint32_t size = 0;
    // The key must be open before a value can be asked for. QueryValue gives the type and the
    // size, and ReadValue then fetches the bytes.
    if (!registry->QueryValue(name, read.type, size)) return read;
    read.found = registry->ReadValue(name, read.data);
    // The size announced by the query has to match what is really delivered.
    EXPECT_EQ(read.data.size(), size);
    return read;
}

Read Found(std::uint32_t type, Bytes data) {
    return {true, type, std::move(data)};
}

constexpr const char* kSettingsKey = "Software\\Velmora Tests\\Settings";

TEST(RegistryPosixTest, SavedValuesReadBackInANewAccessor) {
    FakeWinePrefix wine;
    // Each row stresses one part of the text format: quotes and backslashes that need escaping,
    // bytes above 0x7F, data long enough to wrap, an empty string, a line break inside a string,
    // and the empty name that stands for a key's default value.
    const struct {
        std::string name;
        std::uint32_t type;
        Bytes data;
    } values[] = {
        {"CDROM Path", kRegSz, Text("E:\\ \"quoted\" \xE9")},
        {"Use CDROM", kRegDword, {1, 0, 0, 0}},
        {"Expand", kRegExpandSz, Text("%TEMP%\\velmora\x80")},
        {"Blob", kRegBinary, Bytes(60, 0xAB)},
        {"Empty", kRegSz, Text("")},
        {"Two lines", kRegSz, Text("a\r\nb")},
        {"", kRegSz, Text("default")},
    };
    {
        auto registry = OpenSystemRegistry();
        // A leading backslash is accepted. The values are read back below without it.
        ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, std::string("\\") + kSettingsKey));
        for (const auto& v : values) EXPECT_TRUE(registry->SetValue(v.name, v.type, v.data)) << v.name;
        registry->CloseKey();
    }
    for (const auto& v : values) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, kSettingsKey, v.name), Found(v.type, v.data));
    }
    const std::string file = test::ReadText(wine.RegistryFile());
    // rfind with position 0 can match only at the start, so this pins the first three values and
    // leaves the form of the rest open. Expandable text is written as 16-bit units, low byte
    // first: "%" becomes 25,00 and the byte 0x80 becomes ac,20, the euro sign. The plain string
    // keeps its byte 0xE9 as it is.
    EXPECT_EQ(
        file.rfind(
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Velmora Tests\\Settings]\n"
            "\"CDROM Path\"=\"E:\\\\ \\\"quoted\\\" \xE9\"\n\"Use CDROM\"=dword:00000001\n"
            "\"Expand\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,76,00,65,00,6c,00,6d,00,6f,00,\\\n"
            "  72,00,61,00,ac,20,00,00\n",
            0),
        0u)
        << file;
}

TEST(RegistryPosixTest, KeysAndValueNamesIgnoreAsciiCase) {
    FakeWinePrefix wine;
    wine.WriteRegistryFile(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Velmora Tests\\Settings]\n"
        "\"Use CDROM\"=dword:00000001\n");
    // Both the key and the value name are spelled differently from the file.
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "SOFTWARE\\velmora tests\\SETTINGS", "use cdrom"),
              Found(kRegDword, {1, 0, 0, 0}));
    auto registry = OpenSystemRegistry();
    ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, "software\\VELMORA TESTS\\settings"));
    ASSERT_TRUE(registry->SetValue("USE CDROM", kRegDword, {0, 0, 0, 0}));
    const std::string file = test::ReadText(wine.RegistryFile());
    // The new number replaces the old one in place. Key and value keep the spelling already in the
    // file, and neither a second section nor a second value appears.
    EXPECT_EQ(file,
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Velmora Tests\\Settings]\n"
              "\"Use CDROM\"=dword:00000000\n");
}

TEST(RegistryPosixTest, SavingKeepsEveryKeyAndValueItDoesNotOwn) {
    FakeWinePrefix wine;
    // Lines that a parse and rewrite could easily lose or tidy up: a comment, types the program
    // does not use itself, a broken number and both deletion marks. The same string goes into the
    // expected result, so they must survive byte for byte.
    const std::string others =
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "; a comment\r\n"
        "\"Quad\"=hex(b):01,02,03,04,05,06,07,08\r\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"Broken\"=dword:nonsense\r\n"
        "\"Deleted\"=-\r\n"
        "@=\"default\"\r\n"
        "\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
        "\r\n";
    wine.WriteRegistryFile("Windows Registry Editor Version 5.00\r\n\r\n" + others +
                           "[HKEY_CURRENT_USER\\Software\\Velmora Tests\\Settings]\r\n"
                           "\"CDROM Path\"=\"old\"\r\n"
                           "\"Unknown\"=hex:de,ad,\\\r\n"
                           "  be,ef\r\n"
                           "\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\Mine]\r\n"
                           "\"x\"=\"y\"\r\n");
    auto registry = OpenSystemRegistry();
    // The key exists already. CreateKey then opens it for writing and leaves its values alone.
    ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, kSettingsKey));
    ASSERT_TRUE(registry->SetValue("CDROM Path", kRegSz, Text("E:\\")));
    // A value not yet in the key goes behind the key's last value and before the blank line that
    // closes the section. It takes over the CR LF line ends of the file.
    ASSERT_TRUE(registry->SetValue("Temp Path", kRegSz, Text("")));
    EXPECT_EQ(test::ReadText(wine.RegistryFile()),
              "Windows Registry Editor Version 5.00\r\n\r\n" + others +
                  "[HKEY_CURRENT_USER\\Software\\Velmora Tests\\Settings]\r\n"
                  "\"CDROM Path\"=\"E:\\\\\"\r\n"
                  "\"Unknown\"=hex:de,ad,\\\r\n"
                  "  be,ef\r\n"
                  "\"Temp Path\"=\"\"\r\n"
                  "\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Mine]\r\n"
                  "\"x\"=\"y\"\r\n");
    // The value spans two lines, whose bytes are joined when read.
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, kSettingsKey, "Unknown"),
              Found(kRegBinary, {0xDE, 0xAD, 0xBE, 0xEF}));
    // The ten bytes in the file are five 16-bit units: a, 0, b, 0, 0. Each becomes one byte, and
    // Text supplies the last zero.
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\Other", "Multi"),
              Found(7, Text(std::string("a\0b\0", 4))));
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\Other", "Broken"), Read{});
}

TEST(RegistryPosixTest, AMissingFileOrKeyOpensNothing) {
    FakeWinePrefix wine;
    auto registry = OpenSystemRegistry();
    EXPECT_FALSE(registry->OpenKeyReadOnly(RegistryRoot::CurrentUser, kSettingsKey));
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // With no key open, asking and setting both have to fail.
    EXPECT_FALSE(registry->QueryValue("Use CDROM", type, size));
    EXPECT_FALSE(registry->SetValue("Use CDROM", kRegDword, {1, 0, 0, 0}));
    // Neither the failed opening nor the failed save may create the file.
    EXPECT_FALSE(std::filesystem::exists(wine.RegistryFile()));
    // A key whose subkey has a section exists, as its parents do on Windows.
    wine.WriteRegistryFile("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\A\\B]\n");
    // A new accessor, so the result does not depend on whether an older one notices the changed
    // file.
    registry = OpenSystemRegistry();
    EXPECT_TRUE(registry->OpenKeyReadOnly(RegistryRoot::CurrentUser, "Software\\A"));
    // "Bx" merely begins like the existing "B". Names have to match as whole path parts.
    EXPECT_FALSE(registry->OpenKeyReadOnly(RegistryRoot::CurrentUser, "Software\\A\\Bx"));
    // Read-only keys take no values.
    ASSERT_TRUE(registry->OpenKeyReadOnly(RegistryRoot::CurrentUser, "Software\\A\\B"));
    EXPECT_FALSE(registry->SetValue("x", kRegSz, Text("y")));
}

TEST(RegistryPosixTest, DamagedFilesReadAsMissingKeys) {
    FakeWinePrefix wine;
    // The last value holds 41,00,42,00,00,00, which is "AB" with its closing zero in 16-bit units.
    const std::string good =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\V]\n"
        "\"S\"=\"text\"\n\"D\"=dword:0000002a\n\"H\"=hex(2):41,00,42,00,00,00\n";
    // Every cut of a good file, and a few kinds of garbage, must read without harm.
    std::vector<std::string> texts;
    // Runs from the empty text up to and including the complete file, hence "<=".
    for (std::size_t length = 0; length <= good.size(); ++length) texts.push_back(good.substr(0, length));
    // A UTF-16 byte-order mark followed by just the letters "Win".
    texts.push_back(std::string("\xFF\xFEW\0i\0n\0", 8));
    texts.push_back(std::string(1000, '['));
    texts.push_back("[HKEY_CURRENT_USER\\Software\\V\n\"S\"=\"no end");
    texts.push_back("\"S\"=\"before any key\"\n");
    // Five malformed values behind intact ones: the damage must stay with the broken lines and not
    // reach "S" and "D" before them.
    texts.push_back(good +
                    "\"Bad\"=hex(\n\"Bad2\"=hex(zz):00\n\"Bad3\"=hex:0g\n\"Bad4\"=str(2)\n\"Bad5\"=\\\n");
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        wine.WriteRegistryFile(text);
        // A value reads whole or not at all.
        const bool sWhole = text.find("\"S\"=\"text\"") != std::string::npos;
        EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "S"),
                  sWhole ? Found(kRegSz, Text("text")) : Read{});
        const Read d = ReadOne(RegistryRoot::CurrentUser, "Software\\V", "D");
        if (text.find("dword:0000002a") != std::string::npos) {
            EXPECT_EQ(d, Found(kRegDword, {0x2A, 0, 0, 0}));
        } else if (d.found) {
            // With some digits cut off, the number may read as another one or not at all. If it
            // does read, it must still be four bytes.
            EXPECT_EQ(d.data.size(), 4u);
        }
        for (const char* name : {"Bad", "Bad2", "Bad3", "Bad4", "Bad5"}) {
            // These names must be missing from every text, including those that never mention
            // them.
            EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", name), Read{}) << name;
        }
    }
    wine.WriteRegistryFile(good);
    // Six bytes in the file become three, 41 42 00, since each 16-bit unit turns into one
    // character of the code page.
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "H"), Found(kRegExpandSz, Text("AB")));
}

TEST(RegistryPosixTest, SavingOverADamagedFileKeepsItsLines) {
    FakeWinePrefix wine;
    // A cut-off value whose last line asks to be continued must not swallow the new one.
    wine.WriteRegistryFile("garbage line\n[HKEY_CURRENT_USER\\Software\\V]\n\"S\"=\"text\n\"H\"=hex:01,\\\n");
    auto registry = OpenSystemRegistry();
    ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, "Software\\V"));
    ASSERT_TRUE(registry->SetValue("S", kRegSz, Text("new")));
    // The damaged lines stay where they were, and the missing header is put on top. The ";" line
    // gives the dangling continuation of "H" something to run into, so the new "S" starts a line
    // of its own.
    EXPECT_EQ(test::ReadText(wine.RegistryFile()),
              "Windows Registry Editor Version 5.00\n\ngarbage line\n[HKEY_CURRENT_USER\\Software\\V]\n"
              "\"S\"=\"text\n\"H\"=hex:01,\\\n;\n\"S\"=\"new\"\n");
    // "S" now stands in the key twice. The one without a closing quote is damaged, so the new one
    // has to be found.
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "S"), Found(kRegSz, Text("new")));
}

// Found by fuzzing: a binary value whose last line asks to be continued, at the
// end of its key. A new value saved behind it is neither swallowed nor changes
// how the old one reads.
TEST(RegistryPosixTest, SavingBehindAValueThatAsksToBeContinuedChangesNeitherValue) {
    struct Case {
        const char* what;
        const char* file;
        Read old;  // how "H" reads, before and after the save
    };
    // The first value reads as its one byte, because the continuation line is blank. The other two
    // read as missing: one ends in a stray digit and three backslashes, the other breaks off at
    // the end of the file.
    const Case cases[] = {
        {"continued onto a blank line", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\V]\n\"H\"=hex:01,\\\n \n",
         Found(kRegBinary, Bytes{1})},
        {"asking for more lines than the key has",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\V]\n\"H\"=hex:01,0\\\\\\\n", Read{}},
        {"at the end of a file without a last line break",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\V]\n\"H\"=hex:01\\", Read{}},
    };
    for (const Case& c : cases) {
        FakeWinePrefix wine;
        wine.WriteRegistryFile(c.file);
        // Checked before the save as well, so that the check after it compares with what the file
        // really said.
        EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "H"), c.old) << c.what;
        auto registry = OpenSystemRegistry();
        ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, "Software\\V"));
        ASSERT_TRUE(registry->SetValue("S", kRegBinary, Bytes{0x78}));
        // Placed straight behind the backslash, the new line would be taken for more bytes of "H",
        // and "S" would not be found.
        EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "S"), Found(kRegBinary, Bytes{0x78}))
            << c.what;
        EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "H"), c.old) << c.what;
    }
}

// Found by the reliability checks: the file's last value, in another key, asks
// to be continued and cannot be, so it reads as damaged. Saving a new key behind
// it must not hand it lines to continue onto.
TEST(RegistryPosixTest, AKeyAddedBehindAValueThatAsksToBeContinuedLeavesItAsItRead) {
    // The value ends in one or two backslashes without a line break, or in a backslash followed by
    // one or two CR LF.
    for (const char* end : {"\\", "\\\\", "\\\r\n", "\\\r\n\r\n"}) {
        FakeWinePrefix wine;
        wine.WriteRegistryFile(
            std::string("\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bethesda Softworks\\Morrowind]\r\n"
                        "\"Installed Path\"=\"C:\\\\Games\\\\Morrowind\\\\\"\r\n"
                        "\"Binary\"=hex:00,02,03,") +
            end);
        // The outcome is recorded rather than spelled out, since what matters is that the save
        // does not change it.
        const Read before =
            ReadOne(RegistryRoot::LocalMachine, "SOFTWARE\\Bethesda Softworks\\Morrowind", "Binary");
        auto registry = OpenSystemRegistry();
        // The key is new, so its section goes in behind the unfinished value.
        ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, kSettingsKey));
        ASSERT_TRUE(registry->SetValue("Use Windows Temp", kRegExpandSz, Text("E:\\")));
        EXPECT_EQ(ReadOne(RegistryRoot::LocalMachine, "SOFTWARE\\Bethesda Softworks\\Morrowind", "Binary"),
                  before)
            << test::ReadText(wine.RegistryFile());
        EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, kSettingsKey, "Use Windows Temp"),
                  Found(kRegExpandSz, Text("E:\\")));
    }
}

// Found by fuzzing: a line that ends in two CRs in a file of LF lines lost one
// CR with every save, so a damaged key came to life.
TEST(RegistryPosixTest, SavingKeepsLinesThatEndInACarriageReturn) {
    FakeWinePrefix wine;
    wine.WriteRegistryFile(
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\V]\r\r\n\"S\"=\"text\"\n");
    // Once the line end is removed, one CR is left behind the "]". The section line is therefore
    // damaged, and "S" belongs to no key.
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "S"), Read{});
    // Two saves, because a loss of one CR each time could build up. Each pass opens a new accessor
    // and so starts from the file as last saved.
    for (int save = 0; save < 2; ++save) {
        auto registry = OpenSystemRegistry();
        ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, "Software\\W"));
        ASSERT_TRUE(registry->SetValue("N", kRegBinary, Bytes{1}));
        EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "S"), Read{}) << "after save " << save;
    }
}

TEST(RegistryPosixTest, AnExportInUtf16FromWindowsReadsAndSavesInTheCodePage) {
    FakeWinePrefix wine;
    // Breaks off inside the quoted path. The rest holds characters outside ASCII and is added
    // below by hand.
    const std::string lines =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\V]\r\n\"CDROM "
        "Path\"=\"E:\\\\";
    // The byte-order mark of UTF-16 with the low byte first.
    std::string utf16 = "\xFF\xFE";
    // ASCII characters become their own byte followed by a zero.
    for (const char c : lines) utf16 += {c, '\0'};
    // Five units of two bytes: E9 00, AC 20, the quote, CR and LF. The length is given because the
    // zeros would otherwise end the literal early.
    utf16 += std::string("\xE9\0\xAC\x20\"\0\r\0\n\0", 10);  // é€"
    wine.WriteRegistryFile(utf16);
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\V", "CDROM Path"),
              Found(kRegSz, Text("E:\\\xE9\x80")));
    auto registry = OpenSystemRegistry();
    ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, "Software\\V"));
    ASSERT_TRUE(registry->SetValue("Use CDROM", kRegDword, {1, 0, 0, 0}));
    // Saving turns the whole file into single bytes: the mark is gone, the euro sign U+20AC has
    // become 0x80, and the CR LF line ends remain.
    EXPECT_EQ(test::ReadText(wine.RegistryFile()), lines + "\xE9\x80\"\r\n\"Use CDROM\"=dword:00000001\r\n");
}

TEST(RegistryPosixTest, AReadOnlyFileFailsTheSaveAndStaysAsItWas) {
    FakeWinePrefix wine;
    const std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\V]\n";
    wine.WriteRegistryFile(text);
    std::filesystem::permissions(wine.RegistryFile(), std::filesystem::perms::owner_read);
    auto registry = OpenSystemRegistry();
    // Opening the existing key succeeds even though the file cannot be written. The failure shows
    // when a value is saved.
    ASSERT_TRUE(registry->CreateKey(RegistryRoot::CurrentUser, "Software\\V"));
    EXPECT_FALSE(registry->SetValue("S", kRegSz, Text("new")));
    EXPECT_EQ(test::ReadText(wine.RegistryFile()), text);
}

TEST(RegistryPosixTest, MachineKeysComeFromTheOwnFileThenWineThe32BitViewFirst) {
    FakeWinePrefix wine;
    // Wine's own format: section names leave out the root and double their backslashes, and a
    // number follows the bracket. "Both" has a section in each view, with the plain one first in
    // the file, so the order of sections cannot be what decides.
    wine.WriteSystemReg(
        "[Software\\\\Vendor\\\\Both] 1700000000\n#time=1d9c0e1f2a3b4c5\n\"Where\"=\"plain\"\n\n"
        "[Software\\\\Wow6432Node\\\\Vendor\\\\Both] "
        "1700000000\n#time=1d9c0e1f2a3b4c5\n\"Where\"=\"32-bit\"\n\n"
        "[Software\\\\Vendor\\\\PlainOnly] 1700000000\n\"Where\"=\"plain\"\n\n"
        "[System\\\\CurrentControlSet\\\\Control] 1700000000\n\"Where\"=\"system\"\n\n"
        "[Software\\\\Vendor\\\\Overridden] 1700000000\n\"Where\"=\"wine\"\n");
    wine.WriteRegistryFile(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Overridden]\n\"Where\"=\"own file\"\n");
    // "Both" is found under Wow6432Node first, whether or not the caller names that part.
    // "PlainOnly" has no such section and falls back to the plain one, and "Overridden" is taken
    // from the program's own file before Wine's is considered.
    const struct {
        std::string key;
        std::string where;
    } cases[] = {
        {"Software\\Vendor\\Both", "32-bit"},
        {"\\SOFTWARE\\vendor\\both", "32-bit"},
        {"Software\\Wow6432Node\\Vendor\\Both", "32-bit"},
        {"Software\\Vendor\\PlainOnly", "plain"},
        {"System\\CurrentControlSet\\Control", "system"},
        {"Software\\Vendor\\Overridden", "own file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ReadOne(RegistryRoot::LocalMachine, c.key, "Where"), Found(kRegSz, Text(c.where)));
    }
    EXPECT_EQ(ReadOne(RegistryRoot::LocalMachine, "Software\\Vendor\\Missing", "Where"), Read{});
    // Wine's machine-wide file must not answer for a per-user key of the same path.
    EXPECT_EQ(ReadOne(RegistryRoot::CurrentUser, "Software\\Vendor\\Both", "Where"), Read{});
    // Machine-wide keys are never written.
    auto registry = OpenSystemRegistry();
    EXPECT_FALSE(registry->CreateKey(RegistryRoot::LocalMachine, "Software\\Vendor\\Both"));
    // The refused CreateKey has left no key open for writing, so this fails too.
    EXPECT_FALSE(registry->SetValue("Where", kRegSz, Text("changed")));
}

TEST(RegistryPosixTest, WineValueFormatsAndEscapes) {
    FakeWinePrefix wine;
    wine.WriteSystemReg(
        "[Software\\\\Wow6432Node\\\\Vendor] 1700000000\n"
        "#time=1d9c0e1f2a3b4c5\n"
        "#class=\"none\"\n"
        "@=\"default\"\n"
        "\"Escapes\"=\"a\\\\b\\\"c\\x00e9\\x20ac\\x4e2d\\tz\\101\"\n"
        "\"Str\"=str:\"plain\"\n"
        "\"Expand\"=str(2):\"%ProgramFiles%\\\\Vendor\"\n"
        "\"Number\"=dword:0000ffff\n"
        "\"Bytes\"=hex:01,02,\\\n  03\n"
        "\"Wide\"=hex(2):43,00,3a,00,5c,00,e9,00,00,00\n"
        "\"Odd\"=hex(100):ff\n");
    // The file has the key only under Wow6432Node, so these lookups also go through the 32-bit
    // view.
    const std::string key = "Software\\Vendor";
    // In "Escapes", \x00e9 becomes E9, \x20ac becomes 80, and \x4e2d has no place in the code page
    // and turns into "?". \t is a tab, and \101 is octal for "A". The number in hex(100) is
    // hexadecimal, hence type 0x100. The lines that start with "#" are no values.
    const struct {
        std::string name;
        Read read;
    } cases[] = {
        {"", Found(kRegSz, Text("default"))},
        {"Escapes", Found(kRegSz, Text("a\\b\"c\xE9\x80?\tzA"))},
        {"Str", Found(kRegSz, Text("plain"))},
        {"Expand", Found(kRegExpandSz, Text("%ProgramFiles%\\Vendor"))},
        {"Number", Found(kRegDword, {0xFF, 0xFF, 0, 0})},
        {"Bytes", Found(kRegBinary, {1, 2, 3})},
        {"Wide", Found(kRegExpandSz, Text("C:\\\xE9"))},
        {"Odd", Found(0x100, {0xFF})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadOne(RegistryRoot::LocalMachine, key, c.name), c.read);
    }
}

// Wine's file is large and one key is wanted from it: reading only that key's
// sections must answer as reading the whole file does.
TEST(RegistryPosixTest, ReadingOnlySomeKeysAnswersForThemAsTheWholeFile) {
    // Built with awkward neighbours: "GameTools" starts with the wanted name, "Sub" lies below it,
    // and the last section repeats the first key in capitals, without a blank line before it or a
    // line break at the end.
    const std::string wine =
        "WINE REGISTRY Version 2\r\n;; All keys relative to \\\\Machine\r\n\r\n#arch=win32\r\n\r\n"
        "[Software\\\\Wow6432Node\\\\Vendor\\\\Game] 1700000000\r\n#time=1d9\r\n\"Path\"=\"C:\\\\Game\"\r\n"
        "\"Bytes\"=hex:01,02,\\\r\n  03\r\n\r\n"
        "[Software\\\\Vendor\\\\GameTools] 1700000000\r\n\"Path\"=\"tools\"\r\n\r\n"
        "[Software\\\\Vendor\\\\Game\\\\Sub] 1700000000\r\n\"Sub\"=dword:00000001\r\n\r\n"
        "[System\\\\Other] 1700000000\r\n\"Path\"=\"other\"\r\n"
        "[SOFTWARE\\\\WOW6432NODE\\\\VENDOR\\\\GAME] 1700000001\r\n\"Late\"=\"later section\"";
    const std::string editor =
        "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Game]\n\"Path\"=\"first\"\n\n[Other]\n";
    // "wanted" is what ParseKeys is told to read, and "asked" lists the keys then looked up in
    // both results. It includes subkeys and parents of the wanted keys, which must answer the same
    // as well.
    const struct {
        const char* what;
        std::string text;
        RegistryFile::Flavour flavour;
        std::vector<std::string> wanted;
        std::vector<std::string> asked;
    } cases[] = {
        {"Wine file, a key in its two views",
         wine,
         RegistryFile::Flavour::Wine,
         {"Software\\Wow6432Node\\Vendor\\Game", "Software\\Vendor\\Game"},
         {"Software\\Wow6432Node\\Vendor\\Game", "software\\vendor\\game", "Software\\Vendor\\Game\\Sub",
          "Software\\Vendor"}},
        {"Wine file, a parent with no section of its own",
         wine,
         RegistryFile::Flavour::Wine,
         {"Software\\Vendor"},
         {"Software\\Vendor", "Software\\Vendor\\GameTools", "Software\\Vendor\\Game\\Sub"}},
        {"editor file starting with a section",
         editor,
         RegistryFile::Flavour::Editor,
         {"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Game"},
         {"HKEY_LOCAL_MACHINE\\Software\\Vendor\\Game", "HKEY_LOCAL_MACHINE\\Software"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RegistryFile whole = RegistryFile::Parse(c.text, c.flavour);
        const RegistryFile part = RegistryFile::ParseKeys(c.text, c.flavour, c.wanted);
        for (const std::string& key : c.asked) {
            SCOPED_TRACE(key);
            // Without this, a key missing from both results would count as agreement.
            EXPECT_TRUE(whole.HasKey(key));
            EXPECT_EQ(part.HasKey(key), whole.HasKey(key));
            const auto wholeValues = whole.Values(key), partValues = part.Values(key);
            // A fatal check, because the loop below indexes both lists. The values must also come
            // in the same order.
            ASSERT_EQ(partValues.size(), wholeValues.size());
            for (std::size_t i = 0; i < partValues.size(); ++i) {
                EXPECT_EQ(partValues[i].name, wholeValues[i].name);
                EXPECT_EQ(partValues[i].type, wholeValues[i].type);
                EXPECT_EQ(partValues[i].data, wholeValues[i].data);
            }
        }
    }
    // Sections of other keys are left out.
    const RegistryFile part =
        RegistryFile::ParseKeys(wine, RegistryFile::Flavour::Wine, {"Software\\Vendor\\Game"});
    // Shows that the partial read really skips something. A result holding the whole file would
    // have passed all the comparisons above.
    EXPECT_FALSE(part.HasKey("System\\Other"));
    // The name begins with the wanted "Game" but is a different key, so comparing the leading text
    // alone would wrongly keep it.
    EXPECT_FALSE(part.HasKey("Software\\Vendor\\GameTools"));
}

}  // namespace
}  // namespace velmora
