// Any bytes as a registry file (the per-user file in the Registry Editor's
// format, or Wine's system.reg), then one of the program's settings written to it.
//
// Invariants:
// - reading never fails or reads out of bounds, whatever the file holds;
// - a file written back and read again gives the same values;
// - a value set reads back equal (type and bytes), and every other value of the
//   file, the game's key included, is as it was.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/PathRules.h"
#include "platform/posix/RegistryFile.h"

namespace {

using velmora::RegistryFile;
using velmora::RegistryValue;

bool Same(const std::vector<RegistryValue>& a, const std::vector<RegistryValue>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].data != b[i].data) return false;
    }
    return true;
}

// Keys as each kind of file names them.
const char* const kEditorKeys[] = {"HKEY_CURRENT_USER\\Software\\Brisvel Software\\Velmora\\1.0",
                                   "HKEY_LOCAL_MACHINE\\SOFTWARE\\Bethesda Softworks\\Morrowind"};
const char* const kWineKeys[] = {"Software\\Wow6432Node\\Bethesda Softworks\\Morrowind",
                                 "Software\\Bethesda Softworks\\Morrowind"};
const char* const kSettingNames[] = {"Use CDROM", "CDROM Path", "Use Windows Temp", "Temp Path"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    FuzzedDataProvider input(data, size);
    const bool wine = input.ConsumeBool();
    const std::size_t settingName = input.ConsumeIntegralInRange<std::size_t>(0, 3);
    const std::uint32_t type = input.ConsumeIntegralInRange<std::uint32_t>(1, 4);
    const std::string settingData = input.ConsumeRandomLengthString(300);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const auto flavour = wine ? RegistryFile::Flavour::Wine : RegistryFile::Flavour::Editor;
    const RegistryFile file = RegistryFile::Parse(text, flavour);
    const RegistryFile again = RegistryFile::Parse(file.Text(), flavour);
    for (const char* key : wine ? kWineKeys : kEditorKeys) {
        FUZZ_CHECK(file.HasKey(key) == again.HasKey(key));
        FUZZ_CHECK(Same(file.Values(key), again.Values(key)));
    }
    if (wine) return 0;  // Wine's file is only ever read

    RegistryValue value;
    value.name = kSettingNames[settingName];
    value.type = type;
    value.data.assign(settingData.begin(), settingData.end());
    if (type == 4) value.data.resize(4);                  // a DWORD is four bytes
    if (type == 1 || type == 2) value.data.push_back(0);  // strings as the A functions store them
    RegistryFile written = file;
    written.SetValue(kEditorKeys[0], value);
    const RegistryFile read = RegistryFile::Parse(written.Text(), flavour);

    FUZZ_CHECK(read.HasKey(kEditorKeys[0]));
    std::vector<RegistryValue> expected = file.Values(kEditorKeys[0]);
    bool replaced = false;
    for (RegistryValue& old : expected) {
        if (velmora::AsciiUpper(old.name) == velmora::AsciiUpper(value.name)) {
            const std::string storedName = old.name;  // a value keeps the name it was stored under
            old = value;
            old.name = storedName;
            replaced = true;
        }
    }
    if (!replaced) expected.push_back(value);
    FUZZ_CHECK(Same(read.Values(kEditorKeys[0]), expected));
    FUZZ_CHECK(Same(read.Values(kEditorKeys[1]), file.Values(kEditorKeys[1])));
    return 0;
}
