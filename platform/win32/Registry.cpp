/*
 * Reads and writes registry values through one current key. OpenKeyReadOnly or CreateKey must
 * succeed before the value methods can do anything; without a current key they return false.
 * Opening or creating first closes the key held before, so a failed attempt leaves none current.
 * Errors are reported as false, without the system's code.
 */
#include "platform/Registry.h"

#include <windows.h>

namespace velmora {

namespace {

HKEY RootKey(RegistryRoot root) {
    return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The system wants subkeys without a leading backslash: "\Software\X" becomes "Software\X". Only
// one is removed.
std::string KeyPath(const std::string& path) {
    return !path.empty() && path[0] == '\\' ? path.substr(1) : path;
}

// The game was a 32-bit program and registers itself in the 32-bit view of the
// machine-wide keys; that view is read first, then the 64-bit one, as the POSIX
// side reads a Wine prefix's system.reg.
constexpr REGSAM kMachineViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

// Owns at most one open key, which it closes when another is opened and when it is destroyed.
class Win32Registry final : public Registry {
  public:
    ~Win32Registry() override { CloseKey(); }

    bool OpenKeyReadOnly(RegistryRoot root, const std::string& path) override {
        CloseKey();
        const std::string subKey = KeyPath(path);
        HKEY opened = nullptr;
        LSTATUS status = ERROR_FILE_NOT_FOUND;
        if (root == RegistryRoot::CurrentUser) {
            status = ::RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &opened);
        } else {
            // The first view that opens wins, so a key present in both is read from the 32-bit
            // one. The status of the last attempt decides the result.
            for (const REGSAM view : kMachineViews) {
                status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ | view, &opened);
                if (status == ERROR_SUCCESS) break;
            }
        }
        return Take(status, opened);
    }

    bool CreateKey(RegistryRoot root, const std::string& path) override {
        CloseKey();
        // Machine-wide keys are created in the view that OpenKeyReadOnly tries first, so it finds
        // them again. A key that already exists is opened with its values kept.
        const REGSAM view = root == RegistryRoot::LocalMachine ? KEY_WOW64_32KEY : 0;
        HKEY opened = nullptr;
        const LSTATUS status =
            ::RegCreateKeyExA(RootKey(root), KeyPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS | view, nullptr, &opened, nullptr);
        return Take(status, opened);
    }

    bool QueryValue(const std::string& name, std::uint32_t& type, std::uint32_t& size) override {
        if (key_ == nullptr) return false;
        DWORD valueType = 0;
        DWORD valueSize = 0;
        // Without a data buffer the call reports only type and size. The caller's variables are
        // left untouched on failure.
        if (::RegQueryValueExA(key_, name.c_str(), nullptr, &valueType, nullptr, &valueSize) !=
            ERROR_SUCCESS) {
            return false;
        }
        type = valueType;
        size = valueSize;
        return true;
    }

    bool ReadValue(const std::string& name, std::vector<std::uint8_t>& data) override {
        if (key_ == nullptr) return false;
        // The value may grow between asking its size and reading it.
        for (;;) {
            DWORD size = 0;
            if (::RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
                return false;
            }
            data.resize(size);
            const LSTATUS status = ::RegQueryValueExA(key_, name.c_str(), nullptr, nullptr,
                                                      data.empty() ? nullptr : data.data(), &size);
            // If the value grew from 10 to 14 bytes in between, the read fails with this code and
            // the next round asks for the size again.
            if (status == ERROR_MORE_DATA) continue;
            if (status != ERROR_SUCCESS) return false;
            // The value may also have shrunk, so the vector is cut to the bytes really read.
            data.resize(size);
            return true;
        }
    }

    // Needs a key from CreateKey; one opened by OpenKeyReadOnly lacks the right to write, and the
    // call returns false.
    bool SetValue(const std::string& name, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override {
        if (key_ == nullptr) return false;
        return ::RegSetValueExA(key_, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())) ==
               ERROR_SUCCESS;
    }

    void CloseKey() override {
        if (key_ != nullptr) {
            ::RegCloseKey(key_);
            key_ = nullptr;
        }
    }

  private:
    // The opened key becomes current; a failed open leaves no key current.
    bool Take(LSTATUS status, HKEY opened) {
        // Relies on the caller having closed the old key first; otherwise its handle would be
        // overwritten and leak.
        if (status != ERROR_SUCCESS) return false;
        key_ = opened;
        return true;
    }

    HKEY key_ = nullptr;
};

}  // namespace

// The caller owns the object, which starts without a current key.
std::unique_ptr<Registry> OpenSystemRegistry() {
    return std::make_unique<Win32Registry>();
}

}  // namespace velmora
