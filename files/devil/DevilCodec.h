#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "files/EncodingCodec.h"

namespace velmora {

// The image codec on DevIL. DevIL keeps one current image for the whole process,
// which LoadImage fills and SaveImage writes; the program sets nothing in it. The
// program runs it in the image worker (velmora-imageworker), never in its own process.
class DevilCodec : public EncodingCodec {
  public:
    // Initialises DevIL; only the first call in a process does anything. Until it
    // has run, LoadImage and SaveImage answer false.
    void Init();

    // Reads the file into the current image; DevIL picks the reader by the extension.
    [[nodiscard]] bool LoadImage(const std::string& path) override;
    bool LoadedHead(std::vector<unsigned char>& head) const override;
    // Reads the bytes of a texture file; the name's extension picks the reader, and
    // where it names none DevIL tells the format by the content.
    [[nodiscard]] bool LoadImageBytes(const std::string& name,
                                      const std::vector<unsigned char>& bytes) override;

    // Encodes the current image in the format that the extension (with its ".")
    // names, exactly as SaveImage would write it to a file of that name, but into
    // bytes: DevIL never opens the file the program writes. A ".dds" is the
    // texture's own file where it was one that the game takes as it is (no second
    // lossy encoding); otherwise it is compressed by the program's own DXT
    // compressor (files/codec), not by DevIL: DXT1 where the picture is opaque or
    // its alpha only on or off, DXT5 where alpha has more levels, with the full
    // chain of mipmaps.
    using EncodingCodec::EncodeImage;
    [[nodiscard]] bool EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes,
                                   std::span<unsigned char> room, std::size_t& inRoom) override;

  private:
    std::vector<unsigned char> head_;  // the first bytes of the file LoadImage read
    bool headValid_ = false;
};

}  // namespace velmora
