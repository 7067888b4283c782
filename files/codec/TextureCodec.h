#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "files/ImageCodec.h"
#include "files/codec/Picture.h"

namespace velmora {

// The image codec on the texture codec of our own (files/codec): reads DDS, TGA
// and BMP and writes them, with no image library underneath. It runs in the image
// worker where DevIL is not at hand (the Windows program).
class TextureCodec : public ImageCodec {
  public:
    // Reads the file; the extension picks the reader, and where it names none the
    // content does.
    [[nodiscard]] bool LoadImage(const std::string& path) override;
    [[nodiscard]] bool LoadImageBytes(const std::string& name,
                                      const std::vector<unsigned char>& bytes) override;
    // Writes the current picture in the format the path's extension names
    // (".bmp", ".tga", ".dds"), through the program's no-replace writer.
    [[nodiscard]] bool SaveImage(const std::string& path) override;
    std::span<const unsigned char> LastSaved() const override;
    bool ExchangeBuffer(std::vector<unsigned char>& buffer) override;

    // Encodes the current picture in the format the extension (with its ".")
    // names; where the file fits into room it goes there and inRoom tells its size
    // (0: the file is in bytes).
    [[nodiscard]] bool EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes,
                                   std::span<unsigned char> room, std::size_t& inRoom);
    [[nodiscard]] bool EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes);

    // The picture the last successful load gave.
    const codec::Picture& Current() const noexcept { return picture_; }

  private:
    [[nodiscard]] bool Decode(const std::string& name, std::span<const unsigned char> bytes);

    codec::Picture picture_;
    bool loaded_ = false;
    std::vector<unsigned char> saved_;
    bool savedValid_ = false;
};

}  // namespace velmora
