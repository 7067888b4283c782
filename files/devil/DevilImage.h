#pragma once

#include <string>
#include <vector>

namespace velmora::devil {

// The image library's one current image, as the image worker drives it.

// Starts the library; once per process, before anything else.
void Initialise();

// Reads the file at a native path into the current image; false when it cannot.
bool LoadFile(const std::string& nativePath);

// Encodes the current image in the format that the extension (with its ".") names,
// as the library chooses when it saves a file of that name; false when it cannot.
// Never writes anywhere the caller names. The buffer keeps its capacity for the
// next call.
bool Encode(const std::string& extension, std::vector<unsigned char>& bytes);

}  // namespace velmora::devil
