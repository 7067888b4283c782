#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/EncodingCodec.h"
#include "files/codec/Picture.h"

namespace velmora {

class File;

// The image codec on the texture codec of our own (files/codec): reads DDS, TGA
// and BMP and writes them, with no image library underneath. It runs in the image
// worker where DevIL is not at hand (the Windows program).
class TextureCodec : public EncodingCodec {
  public:
    // Reads the file; the extension picks the reader, and where it names none the
    // content does.
    [[nodiscard]] bool LoadImage(const std::string& path) override;
    [[nodiscard]] bool LoadImageBytes(const std::string& name,
                                      const std::vector<unsigned char>& bytes) override;

    // Encodes the current picture in the format the extension (with its ".")
    // names: ".bmp", ".tga", ".dds" (the texture's own file where it was a DDS
    // file that the game takes as it is; otherwise DXT1 or DXT5 by the picture's
    // alpha with the full chain of mipmaps, as the DevIL codec does).
    using EncodingCodec::EncodeImage;
    [[nodiscard]] bool EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes,
                                   std::span<unsigned char> room, std::size_t& inRoom) override;

    // The picture the last load gave; empty after a load that failed.
    const codec::Picture& Current() const noexcept { return picture_; }

  private:
    [[nodiscard]] bool Decode(const std::string& name, std::span<const unsigned char> bytes);
    [[nodiscard]] bool LoadFile(const std::string& path);
    // Reads a file whose pixels are stored as the picture keeps them from the file
    // straight into the picture's rows, their memory kept from the last picture of
    // that size: 1 read, 0 failed, -1 a file of another kind, to be read whole.
    [[nodiscard]] int ReadRowsInPlace(File& file, std::uint64_t size);
    // Empties the picture (its memory kept) after a load that failed.
    void Forget() noexcept;

    codec::Picture picture_;
    bool loaded_ = false;
    std::vector<std::span<unsigned char>> rowParts_;  // where each stored row goes
};

}  // namespace velmora
