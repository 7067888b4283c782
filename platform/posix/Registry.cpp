#include "platform/Registry.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "platform/File.h"
#include "platform/FileServices.h"
#include "platform/PathRules.h"
#include "platform/posix/Environment.h"
#include "platform/posix/RegistryFile.h"

namespace velmora {

namespace {

constexpr const char* kCurrentUser = "HKEY_CURRENT_USER\\";
constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE\\";
// Beyond this a file is no registry of ours, and reads as empty.
constexpr std::streamoff kMaxFileSize = 256 * 1024 * 1024;

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileSize) return std::nullopt;
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), size)) return std::nullopt;
    return text;
}

std::string OwnFilePath() {
    return ConfigHomeDir() + "/velmora/registry.reg";
}

RegistryFile ReadFile(const std::string& path, RegistryFile::Flavour flavour) {
    const auto text = ReadWholeFile(path);
    return text ? RegistryFile::Parse(*text, flavour) : RegistryFile();
}

// Only the sections of the keys, read as the file goes by: Wine's file is large
// and one key is wanted from it.
RegistryFile ReadKeys(const std::string& path, RegistryFile::Flavour flavour,
                      const std::vector<std::string>& keys) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return RegistryFile();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileSize) return RegistryFile();
    in.seekg(0);
    return RegistryFile::ParseKeys(in, flavour, keys);
}

// A 32-bit program reads machine-wide keys under Software through Wow6432Node,
// so that view comes first; a 32-bit Wine prefix has only the plain key.
std::vector<std::string> MachineViews(const std::string& path) {
    const std::string upper = AsciiUpper(path);
    if (upper.rfind("SOFTWARE\\", 0) == 0 && upper.rfind("SOFTWARE\\WOW6432NODE", 0) != 0) {
        return {path.substr(0, 9) + "Wow6432Node\\" + path.substr(9), path};
    }
    return {path};
}

class PosixRegistry final : public Registry {
  public:
    PosixRegistry() : ownPath_(OwnFilePath()), own_(ReadFile(ownPath_, RegistryFile::Flavour::Editor)) {}

    bool OpenKeyReadOnly(RegistryRoot root, const std::string& path) override {
        CloseKey();
        const std::string key = TrimKeyPath(path);
        if (key.empty()) return false;
        if (root == RegistryRoot::CurrentUser) return Open(own_, kCurrentUser + key, false);
        for (const std::string& view : MachineViews(key)) {
            if (Open(own_, kLocalMachine + view, false)) return true;
        }
        // Wine's machine-wide keys are read only when asked for: the file is large.
        const std::vector<std::string> views = MachineViews(key);
        const RegistryFile wine =
            ReadKeys(WinePrefixDir() + "/system.reg", RegistryFile::Flavour::Wine, views);
        for (const std::string& view : views) {
            if (Open(wine, view, false)) return true;
        }
        return false;
    }

    bool CreateKey(RegistryRoot root, const std::string& path) override {
        CloseKey();
        const std::string key = TrimKeyPath(path);
        // Machine-wide keys belong to Windows or Wine; this program never writes them.
        if (key.empty() || root != RegistryRoot::CurrentUser) return false;
        RegistryFile latest = ReadFile(ownPath_, RegistryFile::Flavour::Editor);
        if (!latest.HasKey(kCurrentUser + key)) {
            latest.AddKey(kCurrentUser + key);
            if (!Save(latest)) return false;
        }
        own_ = std::move(latest);
        return Open(own_, kCurrentUser + key, true);
    }

    bool QueryValue(const std::string& name, std::uint32_t& type, std::uint32_t& size) override {
        const RegistryValue* value = Find(name);
        if (value == nullptr) return false;
        type = value->type;
        size = static_cast<std::uint32_t>(value->data.size());
        return true;
    }

    bool ReadValue(const std::string& name, std::vector<std::uint8_t>& data) override {
        const RegistryValue* value = Find(name);
        if (value == nullptr) return false;
        data = value->data;
        return true;
    }

    bool SetValue(const std::string& name, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override {
        if (!writable_) return false;
        // Applied to the file as it is now, so that another program's change made
        // since this key was opened is kept.
        RegistryFile latest = ReadFile(ownPath_, RegistryFile::Flavour::Editor);
        latest.SetValue(currentKey_, {name, type, data});
        if (!Save(latest)) return false;
        own_ = std::move(latest);
        values_ = own_.Values(currentKey_);
        return true;
    }

    void CloseKey() override {
        currentKey_.clear();
        values_.clear();
        writable_ = false;
    }

  private:
    bool Open(const RegistryFile& file, const std::string& key, bool writable) {
        if (!file.HasKey(key)) return false;
        currentKey_ = key;
        values_ = file.Values(key);
        writable_ = writable;
        return true;
    }

    const RegistryValue* Find(const std::string& name) const {
        if (currentKey_.empty()) return nullptr;
        const std::string upper = AsciiUpper(name);
        for (const RegistryValue& value : values_) {
            if (AsciiUpper(value.name) == upper) return &value;
        }
        return nullptr;
    }

    bool Save(const RegistryFile& file) {
        try {
            // A folder that cannot be made makes the write below fail.
            (void)SystemFileServices().ForceDirectories(ownPath_.substr(0, ownPath_.find_last_of('/')));
            const std::string text = file.Text();
            ReplacingFileWriter writer(ownPath_);
            writer.WriteAll(text.data(), text.size());
            writer.Commit();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::string ownPath_;
    RegistryFile own_;
    std::string currentKey_;  // full name as the file writes it; empty: no key open
    std::vector<RegistryValue> values_;
    bool writable_ = false;
};

}  // namespace

std::unique_ptr<Registry> OpenSystemRegistry() {
    return std::make_unique<PosixRegistry>();
}

}  // namespace velmora
