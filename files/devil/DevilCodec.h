#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "files/ImageCodec.h"

namespace velmora {

// The image codec on DevIL. DevIL keeps one current image for the whole process,
// which LoadImage fills and SaveImage writes; the program sets nothing in it. The
// program runs it in the image worker (velmora-imageworker), never in its own process.
class DevilCodec : public ImageCodec {
  public:
    // Initialises DevIL; only the first call in a process does anything. Until it
    // has run, LoadImage and SaveImage answer false.
    void Init();

    // Reads the file into the current image; DevIL picks the reader by the extension.
    [[nodiscard]] bool LoadImage(const std::string& path) override;
    // Reads the bytes of a texture file; the name's extension picks the reader, and
    // where it names none DevIL tells the format by the content.
    [[nodiscard]] bool LoadImageBytes(const std::string& name,
                                      const std::vector<unsigned char>& bytes) override;
    // Writes the current image in the format that the path's extension names,
    // encoded as EncodeImage does and written by the program's no-replace writer:
    // an existing file is never written over, and the bytes written stay at hand.
    [[nodiscard]] bool SaveImage(const std::string& path) override;
    std::span<const unsigned char> LastSaved() const override;
    bool ExchangeBuffer(std::vector<unsigned char>& buffer) override;

    // Encodes the current image in the format that the extension (with its ".")
    // names, exactly as SaveImage would write it to a file of that name, but into
    // bytes: DevIL never opens the file the program writes. The buffer keeps its
    // capacity for the next call. A ".dds" is the texture's own file where it was
    // one that the game takes as it is (no second lossy encoding); otherwise it is
    // compressed here, not by DevIL: DXT1 where the picture is opaque or its alpha
    // only on or off, DXT5 where alpha has more levels, with the full chain of
    // mipmaps.
    [[nodiscard]] bool EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes);
    // The same, but where the file fits into room it goes there instead, and
    // inRoom tells its size (0: the file is in bytes).
    [[nodiscard]] bool EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes,
                                   std::span<unsigned char> room, std::size_t& inRoom);

  private:
    // Keeps the bytes of a texture just read where they are a DDS file that the
    // game takes as it is: a ".dds" of it is then those very bytes.
    void KeepGameReadyDds(std::vector<unsigned char> bytes);

    std::vector<unsigned char> saved_;  // its buffer reused from one save to the next
    bool savedValid_ = false;
    std::vector<unsigned char> readyDds_;  // the current image's own DDS file, where it has one
};

}  // namespace velmora
