// What Windows shows of each program (Explorer's properties, the taskbar, Apps &
// features) comes from its resources: read them back with the system's own
// functions from the built programs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

// The built programs, "|"-separated, as the build names them.
std::vector<std::string> Programs() {
    std::vector<std::string> programs;
    std::string_view list = VELMORA_RESOURCED_PROGRAMS;
    while (!list.empty()) {
        const std::size_t bar = list.find('|');
        // For the last name bar is npos, and substr then takes the whole rest: "a|b" gives "a",
        // then "b", then an empty list that ends the loop.
        programs.emplace_back(list.substr(0, bar));
        list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
    }
    return programs;
}

std::string BaseName(const std::string& path) {
    // Both separators count, since a build may name its programs with either.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string VersionString(const std::vector<char>& info, const char* name) {
    void* value = nullptr;
    UINT length = 0;
    // The path selects one string table by its language and code page; a string stored under
    // another table reads as missing.
    const std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
    // The marker makes a failed comparison readable, and lets the FileDescription check below ask
    // for presence alone.
    if (!VerQueryValueA(info.data(), key.c_str(), &value, &length) || length == 0) return "<missing>";
    // The value points into info, so the text is copied out.
    return std::string(static_cast<const char*>(value));
}

TEST(ProgramResources, EveryProgramCarriesItsVersion) {
    for (const std::string& program : Programs()) {
        SCOPED_TRACE(program);
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &handle);
        // The assertion ends the test here, because the buffer and the queries below need a real
        // size.
        ASSERT_GT(size, 0u) << "no version resource";
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, info.data()));
        void* fixed = nullptr;
        UINT length = 0;
        // The root path "\" yields the fixed binary block instead of a string. Its length is
        // tested before the cast that relies on it.
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &fixed, &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        EXPECT_EQ(version->dwSignature, 0xFEEF04BDu);
        // The major number sits in the high word and the minor in the low one: 1.2 is stored as
        // 0x00010002.
        EXPECT_EQ(HIWORD(version->dwFileVersionMS), VELMORA_VERSION_MAJOR);
        EXPECT_EQ(LOWORD(version->dwFileVersionMS), VELMORA_VERSION_MINOR);
        // Only the upper halves are compared here; the full version is compared as text below.
        EXPECT_EQ(version->dwProductVersionMS, version->dwFileVersionMS);
        EXPECT_EQ(VersionString(info, "ProductName"), "Velmora");
        EXPECT_EQ(VersionString(info, "FileVersion"), VELMORA_VERSION);
        EXPECT_EQ(VersionString(info, "ProductVersion"), VELMORA_VERSION);
        EXPECT_EQ(VersionString(info, "CompanyName"), "Velmora developers");
        EXPECT_EQ(VersionString(info, "OriginalFilename"), BaseName(program));
        EXPECT_NE(VersionString(info, "LegalCopyright").find("MIT License"), std::string::npos);
        EXPECT_NE(VersionString(info, "FileDescription"), "<missing>");
    }
}

// Returns a view into the loaded module, not a copy, so it must not be used after FreeLibrary. A
// resource that is not found gives an empty view, which fails the searches and the size check of
// the caller.
std::string_view ResourceBytes(HMODULE module, LPCSTR type, LPCSTR name) {
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return {};
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found)};
}

TEST(ProgramResources, EveryProgramCarriesItsManifestAndIcon) {
    for (const std::string& program : Programs()) {
        SCOPED_TRACE(program);
        // Loading as a data file maps the program for its resources without running its code.
        HMODULE module = LoadLibraryExA(program.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << "error " << GetLastError();

        // The manifest the loader reads at start (resource 1 of type 24).
        const std::string_view manifest = ResourceBytes(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
        EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string_view::npos) << manifest;
        EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string_view::npos);
        EXPECT_NE(manifest.find(">true</dpiAware>"), std::string_view::npos);

        // The icon group: every size from 16 to 256 pixels (256 is stored as 0).
        const std::string_view group = ResourceBytes(module, MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(1));
        // The first 6 bytes are the header, with the number of icons in bytes 4 and 5, low byte
        // first.
        ASSERT_GE(group.size(), 6u);
        const auto count = static_cast<std::uint16_t>(static_cast<unsigned char>(group[4]) |
                                                      static_cast<unsigned char>(group[5]) << 8);
        // Each icon adds an entry of 14 bytes, so seven icons make 6 + 98 = 104 bytes. The exact
        // match also keeps the index in the loop below within the view.
        ASSERT_EQ(group.size(), 6u + 14u * count);
        std::vector<int> sizes;
        for (std::size_t i = 0; i < count; ++i) {
            // The width is the first byte of an entry. Without the unsigned cast, 128 would turn
            // negative where char is signed.
            const int width = static_cast<unsigned char>(group[6 + 14 * i]);
            sizes.push_back(width == 0 ? 256 : width);
        }
        // The wanted sizes must be there in any order; further sizes do no harm.
        for (int wanted : {16, 24, 32, 48, 64, 128, 256}) {
            EXPECT_NE(std::find(sizes.begin(), sizes.end(), wanted), sizes.end()) << wanted << " px";
        }
        // Released only now, since manifest and group still point into the module.
        FreeLibrary(module);
    }
}

}  // namespace
}  // namespace velmora
