#pragma once

#include <string>

#include "files/ImageCodec.h"

namespace velmora {

// The image codec on DevIL. DevIL keeps one current image for the whole process,
// which LoadImage fills and SaveImage writes; the program creates, binds and sets
// nothing else in it.
class DevilCodec : public ImageCodec {
public:
    // Initialises DevIL; only the first call in a process does anything. Until it
    // has run, LoadImage and SaveImage answer false.
    void Init();

    // Reads the file into the current image; DevIL picks the reader by the extension.
    bool LoadImage(const std::string& path) override;
    // Writes the current image in the format that the path's extension names. An
    // existing file is never written over: DevIL then answers false and the file
    // stays as it was.
    bool SaveImage(const std::string& path) override;
};

}  // namespace velmora
