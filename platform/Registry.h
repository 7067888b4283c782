#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

enum class RegistryRoot { CurrentUser, LocalMachine };

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// One registry accessor with at most one current key, as the Windows registry
// functions are used by the program. Nothing here raises: each call answers
// whether it succeeded.
class Registry {
  public:
    virtual ~Registry() = default;

    // Opens the key for reading (KEY_READ); on success it becomes the current key.
    // A leading "\" is allowed and ignored.
    [[nodiscard]] virtual bool OpenKeyReadOnly(RegistryRoot root, const std::string& path) = 0;
    // Opens the key with all rights, creating it and every missing key above it.
    [[nodiscard]] virtual bool CreateKey(RegistryRoot root, const std::string& path) = 0;
    // Type and size in bytes of a value of the current key.
    [[nodiscard]] virtual bool QueryValue(const std::string& name, std::uint32_t& type,
                                          std::uint32_t& size) = 0;
    // The value's data, as many bytes as its size.
    [[nodiscard]] virtual bool ReadValue(const std::string& name, std::vector<std::uint8_t>& data) = 0;
    // Sets a value of the current key (which must have been created or opened
    // with all rights).
    [[nodiscard]] virtual bool SetValue(const std::string& name, std::uint32_t type,
                                        const std::vector<std::uint8_t>& data) = 0;
    // Closes the current key; harmless when none is open.
    virtual void CloseKey() = 0;
};

// Closes the registry's current key however the scope ends.
class KeyCloser {
  public:
    explicit KeyCloser(Registry& registry) : registry_(registry) {}
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;
    ~KeyCloser() { registry_.CloseKey(); }

  private:
    Registry& registry_;
};

// How reading a string value went.
enum class StringValueStatus {
    Read,       // a string (REG_SZ or REG_EXPAND_SZ)
    Missing,    // no current key, no such value, or a value without data
    Failed,     // the value is there but its data could not be read
    WrongType,  // the data is of another type than a string
};

struct StringValue {
    StringValueStatus status = StringValueStatus::Missing;
    std::string text;  // up to the first NUL; environment references unexpanded
};

// A string value of the current key; empty text unless it was read.
StringValue ReadStringValue(Registry& registry, const std::string& name);

// The system's registry: on Windows the registry itself; on POSIX the per-user
// file and the Wine prefix's machine-wide keys.
std::unique_ptr<Registry> OpenSystemRegistry();

}  // namespace velmora
