/*
 * Works out the base folders from environment variables, with defaults built on HomeDir where a
 * variable is empty or, for the XDG ones, relative. Nothing is cached, and values taken from
 * variables lose their trailing slashes, so callers can append "/name".
 */
#include "platform/posix/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace velmora {

namespace {

// An unset variable and an empty one look the same to the callers.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Stops at one character, so "/" stays the root instead of becoming empty.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string HomeDir() {
    std::string home = Variable("HOME");
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
            home = user->pw_dir;
        }
    }
    // Still empty when neither source names a home; WinePrefixDir then gives "/.wine".
    return WithoutTrailingSlashes(home);
}

std::string WinePrefixDir() {
    const std::string prefix = Variable("WINEPREFIX");
    return prefix.empty() ? HomeDir() + "/.wine" : WithoutTrailingSlashes(prefix);
}

std::string ConfigHomeDir() {
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    const std::string config = Variable("XDG_CONFIG_HOME");
    return config.empty() || config.front() != '/' ? HomeDir() + "/.config" : WithoutTrailingSlashes(config);
}

std::string DataHomeDir() {
    const std::string data = Variable("XDG_DATA_HOME");
    return data.empty() || data.front() != '/' ? HomeDir() + "/.local/share" : WithoutTrailingSlashes(data);
}

// No default here: SystemTempPath takes the empty text as its cue to use TempBaseDir.
std::string RuntimeDir() {
    const std::string runtime = Variable("XDG_RUNTIME_DIR");
    return runtime.empty() || runtime.front() != '/' ? std::string() : WithoutTrailingSlashes(runtime);
}

std::string TempBaseDir() {
    const std::string tmpdir = Variable("TMPDIR");
    return tmpdir.empty() ? "/tmp" : WithoutTrailingSlashes(tmpdir);
}

}  // namespace velmora
