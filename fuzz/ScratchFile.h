#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A file of this fuzz process for the inputs it writes, removed at exit; on
// tmpfs where there is one, so that writing and flushing cost nothing.
inline const std::string& ScratchFile(const char* extension) {
    static const std::string path = [extension] {
        std::error_code error;
        std::filesystem::path folder = "/dev/shm";
        if (!std::filesystem::is_directory(folder, error)) folder = std::filesystem::temp_directory_path();
        const std::string file =
            (folder / ("velmora-fuzz-" + std::to_string(::getpid()) + extension)).string();
        static std::string removeAtExit;
        removeAtExit = file;
        std::atexit([] { std::filesystem::remove(removeAtExit); });
        return file;
    }();
    return path;
}
