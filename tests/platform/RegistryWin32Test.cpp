// The registry interface against the real Windows registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The closing NUL is counted as data, as the registry does for strings: Text("E:\\") gives 4 bytes
// and Text("") gives one zero byte, not an empty vector. Pass false for a string stored without
// its end.
Bytes Text(const std::string& text, bool withNul = true) {
    Bytes bytes(text.begin(), text.end());
    if (withNul) bytes.push_back(0);
    return bytes;
}

// Lowest byte first, the order in which Windows keeps a REG_DWORD: Dword(7) is 07 00 00 00.
Bytes Dword(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A key of its own for every test, below HKCU\Software\VelmoraTest (and the same
// path below HKLM where a test needs it), removed afterwards.
class RegistryWin32Test : public ::testing::Test {
  protected:
    RegistryWin32Test() {
        // Static, because gtest builds a new fixture object for each test and the number must go
        // on counting across them. The process id keeps test programs running side by side apart:
        // process 4120 uses 4120-0, then 4120-1.
        static std::atomic<unsigned> counter{0};
        path_ = "Software\\VelmoraTest\\" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(counter.fetch_add(1));
    }

    ~RegistryWin32Test() override {
        // Closed before the deletes, since Windows keeps a deleted key alive until the last handle
        // to it is closed.
        registry_->CloseKey();
        ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VelmoraTest");  // only when no other test uses it
        // The machine test may write in both views of HKLM, and each view holds a separate key, so
        // both are cleared.
        for (const REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{KEY_WOW64_64KEY}}) {
            HKEY parent = nullptr;
            // RegDeleteTreeA takes no view flag; it works in the view its parent handle was opened
            // in. Where the parent is missing or the rights are lacking, the open fails and the
            // view is passed over.
            if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\VelmoraTest", 0, KEY_ALL_ACCESS | view,
                                &parent) == ERROR_SUCCESS) {
                // The part after the last backslash, such as 4120-0, because the delete is
                // relative to the parent handle.
                const std::string leaf = path_.substr(path_.rfind('\\') + 1);
                ::RegDeleteTreeA(parent, leaf.c_str());
                ::RegCloseKey(parent);
                ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\VelmoraTest", view, 0);
            }
        }
    }

    // Writes a value straight through the Windows API, as another program would.
    static bool SetRaw(HKEY root, REGSAM view, const std::string& path, const std::string& name, DWORD type,
                       const Bytes& data) {
        HKEY key = nullptr;
        // Opens the key if it exists and otherwise creates it with any missing levels above it, so
        // several values can be written to one path by repeated calls.
        if (::RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view,
                              nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        // The size passed is exactly that of the data, so a string given without its NUL is stored
        // without it. The result is kept until the key is closed.
        const bool done = ::RegSetValueExA(key, name.c_str(), 0, type, data.data(),
                                           static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
        ::RegCloseKey(key);
        return done;
    }

    // Relative to a root and without a leading backslash, as the direct Windows calls get it. Some
    // tests put a backslash in front to check that the Registry accepts that spelling too.
    std::string path_;
    std::unique_ptr<Registry> registry_ = OpenSystemRegistry();
};

TEST_F(RegistryWin32Test, ValuesKeepTheirTypeSizeAndBytes) {
    ASSERT_TRUE(registry_->CreateKey(RegistryRoot::CurrentUser, "\\" + path_ + "\\1.0"));
    struct Case {
        const char* name;
        std::uint32_t type;
        Bytes data;
    };
    // Each row guards a way to lose bytes: a text of nothing but its NUL, references that must
    // stay unexpanded, binary data starting with a zero, and a name and text holding a byte above
    // 0x7F.
    const Case cases[] = {
        {"Use CDROM", kRegDword, Dword(7)},
        {"CDROM Path", kRegSz, Text("E:\\")},
        {"Temp Path", kRegSz, Text("")},
        {"Installed Path", kRegExpandSz, Text("%GAMES%\\Morrowind")},
        {"Blob", kRegBinary, {0x00, 0xFF, 0x10}},
        {"Name \xE9", kRegSz, Text("caf\xE9")},
    };
    for (const Case& c : cases) EXPECT_TRUE(registry_->SetValue(c.name, c.type, c.data)) << c.name;
    // Closed and opened again so that the values are read through a new key, not the one that
    // wrote them.
    registry_->CloseKey();

    ASSERT_TRUE(registry_->OpenKeyReadOnly(RegistryRoot::CurrentUser, path_ + "\\1.0"));
    for (const Case& c : cases) {
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        ASSERT_TRUE(registry_->QueryValue(c.name, type, size)) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        // In bytes, with the NUL of a string: 4 for the CD path, 1 for the empty text, 3 for the
        // blob.
        EXPECT_EQ(size, c.data.size()) << c.name;
        Bytes data;
        ASSERT_TRUE(registry_->ReadValue(c.name, data)) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
}

TEST_F(RegistryWin32Test, WhatAnotherProgramWroteReadsTheSame) {
    // A string stored without its NUL reads as its text (the A functions may add
    // the NUL it lacks); an expandable one keeps its references unexpanded.
    ASSERT_TRUE(SetRaw(HKEY_CURRENT_USER, 0, path_, "Plain", REG_SZ, Text("D:\\tmp", false)));
    ASSERT_TRUE(SetRaw(HKEY_CURRENT_USER, 0, path_, "Expand", REG_EXPAND_SZ, Text("%TEMP%\\x")));
    ASSERT_TRUE(registry_->OpenKeyReadOnly(RegistryRoot::CurrentUser, path_));
    Bytes data;
    ASSERT_TRUE(registry_->ReadValue("Plain", data));
    const Bytes plain = Text("D:\\tmp", false);
    // Must stop the test when it fails: std::equal below reads plain.size() bytes from data, here
    // 6, and would run past a shorter buffer.
    ASSERT_GE(data.size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), data.begin()));
    // With 6 bytes read the range is empty and passes; with 7 the last one must be zero.
    EXPECT_TRUE(std::all_of(data.begin() + static_cast<std::ptrdiff_t>(plain.size()), data.end(),
                            [](std::uint8_t b) { return b == 0; }));
    ASSERT_TRUE(registry_->ReadValue("Expand", data));
    EXPECT_EQ(data, Text("%TEMP%\\x"));
}

TEST_F(RegistryWin32Test, MissingKeysAndValuesAnswerFalse) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    Bytes data;
    // No key current yet.
    EXPECT_FALSE(registry_->QueryValue("Use CDROM", type, size));
    EXPECT_FALSE(registry_->ReadValue("Use CDROM", data));
    EXPECT_FALSE(registry_->SetValue("Use CDROM", kRegDword, Dword(1)));

    // From here a key is current but empty, so the next two answers are about the missing value,
    // no longer about the missing key.
    ASSERT_TRUE(registry_->CreateKey(RegistryRoot::CurrentUser, path_));
    EXPECT_FALSE(registry_->QueryValue("Use CDROM", type, size));
    EXPECT_FALSE(registry_->ReadValue("Use CDROM", data));

    // A failed open leaves no key current: nothing is read from the one before.
    ASSERT_TRUE(registry_->SetValue("Use CDROM", kRegDword, Dword(1)));
    EXPECT_FALSE(registry_->OpenKeyReadOnly(RegistryRoot::CurrentUser, path_ + "\\missing"));
    EXPECT_FALSE(registry_->QueryValue("Use CDROM", type, size));
    registry_->CloseKey();
    registry_->CloseKey();  // harmless twice
}

TEST_F(RegistryWin32Test, KeyOpenedForReadingTakesNoWrites) {
    ASSERT_TRUE(registry_->CreateKey(RegistryRoot::CurrentUser, path_));
    ASSERT_TRUE(registry_->SetValue("Use CDROM", kRegDword, Dword(0)));
    ASSERT_TRUE(registry_->OpenKeyReadOnly(RegistryRoot::CurrentUser, path_));
    EXPECT_FALSE(registry_->SetValue("Use CDROM", kRegDword, Dword(1)));
    Bytes data;
    ASSERT_TRUE(registry_->ReadValue("Use CDROM", data));
    // The refused write must also have left the old value in place, not just returned false.
    EXPECT_EQ(data, Dword(0));
}

TEST_F(RegistryWin32Test, MachineKeyIsReadInThe32BitViewFirst) {
    // Writing here usually needs administrator rights, so a refusal skips the test instead of
    // failing it. The fixture's destructor still runs after a skip.
    if (!SetRaw(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, path_, "Installed Path", REG_SZ, Text("C:\\Games64"))) {
        GTEST_SKIP() << "no right to write below HKEY_LOCAL_MACHINE here";
    }
    // Only in the 64-bit view: found there.
    ASSERT_TRUE(registry_->OpenKeyReadOnly(RegistryRoot::LocalMachine, "\\" + path_));
    Bytes data;
    ASSERT_TRUE(registry_->ReadValue("Installed Path", data));
    EXPECT_EQ(data, Text("C:\\Games64"));

    // In both views: the one a 32-bit program sees wins.
    ASSERT_TRUE(
        SetRaw(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path_, "Installed Path", REG_SZ, Text("C:\\Games32")));
    // Opened anew, because the key made current above is the 64-bit one; the 32-bit one did not
    // exist at that time.
    ASSERT_TRUE(registry_->OpenKeyReadOnly(RegistryRoot::LocalMachine, "\\" + path_));
    ASSERT_TRUE(registry_->ReadValue("Installed Path", data));
    EXPECT_EQ(data, Text("C:\\Games32"));
}

}  // namespace
}  // namespace velmora
