/*
 * Keeps registry keys in a map and offers them through the Registry interface, with one current
 * key at a time. Opening or creating a key makes it current; queries, reads and writes then work
 * on it until it is closed. Tests fill and inspect the same map directly, and can make key
 * creation or later writes fail. Names and paths are compared exactly, letter case included.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"

namespace velmora::test {

// An in-memory registry for tests: keys by root and path (without the leading
// "\"), values with their type and data, and a count of writes after which every
// further write fails.
class MemoryRegistry : public Registry {
  public:
    struct Value {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
    };
    using Key = std::map<std::string, Value>;

    std::map<std::pair<RegistryRoot, std::string>, Key> keys;
    // Counts down with each successful write: 2 lets two writes through and fails the third, 0
    // fails the first.
    std::optional<int> writesBeforeFailure;  // unset: writes never fail
    bool createFails = false;
    int openKeys = 0;                                          // keys opened and not closed
    std::vector<std::pair<RegistryRoot, std::string>> opened;  // every key asked for, as asked

    Key& AddKey(RegistryRoot root, const std::string& path) { return keys[{root, Strip(path)}]; }
    void SetDword(Key& key, const std::string& name, std::uint32_t number) {
        // The number is stored low byte first: 280 (0x118) becomes 18 01 00 00.
        key[name] = {kRegDword,
                     {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                      static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
    }
    void SetString(Key& key, const std::string& name, const std::string& text, std::uint32_t type = kRegSz) {
        std::vector<std::uint8_t> data(text.begin(), text.end());
        // The closing zero counts as data, so "280" is stored as four bytes.
        data.push_back(0);
        key[name] = {type, data};
    }
    const Key* Find(RegistryRoot root, const std::string& path) const {
        const auto it = keys.find({root, Strip(path)});
        return it == keys.end() ? nullptr : &it->second;
    }

    bool OpenKeyReadOnly(RegistryRoot root, const std::string& path) override {
        // The former key is closed even when the new one turns out not to exist, so a failed open
        // leaves no key current.
        CloseKey();
        // Recorded before the lookup and before Strip, so failed requests are listed too, with a
        // leading backslash if they had one.
        opened.emplace_back(root, path);
        const auto it = keys.find({root, Strip(path)});
        if (it == keys.end()) return false;
        // Map entries keep their address when others are added, so the pointer survives later
        // AddKey calls; erasing this key would leave it dangling.
        current_ = &it->second;
        writable_ = false;
        ++openKeys;
        return true;
    }
    bool CreateKey(RegistryRoot root, const std::string& path) override {
        CloseKey();
        opened.emplace_back(root, path);
        if (createFails) return false;
        // An existing key is opened with its values intact; a missing one is added empty.
        current_ = &keys[{root, Strip(path)}];
        writable_ = true;
        ++openKeys;
        return true;
    }
    bool QueryValue(const std::string& name, std::uint32_t& type, std::uint32_t& size) override {
        const Value* value = Lookup(name);
        if (value == nullptr) return false;
        type = value->type;
        size = static_cast<std::uint32_t>(value->data.size());
        return true;
    }
    bool ReadValue(const std::string& name, std::vector<std::uint8_t>& data) override {
        const Value* value = Lookup(name);
        if (value == nullptr) return false;
        data = value->data;
        return true;
    }
    bool SetValue(const std::string& name, std::uint32_t type,
                  const std::vector<std::uint8_t>& data) override {
        // A key opened read-only refuses writes, and such a refusal does not use up
        // writesBeforeFailure.
        if (current_ == nullptr || !writable_) return false;
        if (writesBeforeFailure) {
            if (*writesBeforeFailure == 0) return false;
            --*writesBeforeFailure;
        }
        (*current_)[name] = {type, data};
        return true;
    }
    void CloseKey() override {
        // Closing with no key open changes nothing, so openKeys stays balanced when CloseKey is
        // called twice.
        if (current_ != nullptr) --openKeys;
        current_ = nullptr;
    }

  private:
    static std::string Strip(const std::string& path) {
        // Just one leading backslash goes: "\Software\X" and "Software\X" name the same key.
        return !path.empty() && path.front() == '\\' ? path.substr(1) : path;
    }
    const Value* Lookup(const std::string& name) const {
        if (current_ == nullptr) return nullptr;
        const auto it = current_->find(name);
        return it == current_->end() ? nullptr : &it->second;
    }

    Key* current_ = nullptr;
    bool writable_ = false;
};

}  // namespace velmora::test
