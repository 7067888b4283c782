#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "files/ImageCodec.h"

namespace velmora {

// What both image codecs of the program share: the current image is encoded into
// bytes (EncodeImage, each codec its own), SaveImage writes them through the
// program's no-replace writer and keeps them at hand for the preview (LastSaved,
// ExchangeBuffer), and a texture read from a DDS file that the game takes as it
// is converts to ".dds" as that very file, byte for byte.
class EncodingCodec : public ImageCodec {
  public:
    // Writes the current image in the format that the path's extension names,
    // encoded as EncodeImage does; an existing file is never written over.
    [[nodiscard]] bool SaveImage(const std::string& path) override;
    std::span<const unsigned char> LastSaved() const override;
    bool ExchangeBuffer(std::vector<unsigned char>& buffer) override;

    // Encodes the current image in the format the extension (with its ".")
    // names, exactly as SaveImage would write it to a file of that name; where the
    // file fits into room it goes there and inRoom tells its size (0: the file is
    // in bytes). The buffer keeps its capacity for the next call.
    [[nodiscard]] virtual bool EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes,
                                           std::span<unsigned char> room, std::size_t& inRoom) = 0;
    [[nodiscard]] bool EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes);

  protected:
    // Called by each load: keeps the bytes of the texture just read where they are
    // a DDS file that the game takes as it is, forgets the last one's otherwise.
    void KeepGameReadyDds(std::vector<unsigned char> bytes) noexcept;
    void ForgetGameReadyDds() noexcept;
    // The current image's own DDS file into bytes where it has one kept; false
    // (bytes untouched) where it has none. Throws std::bad_alloc.
    [[nodiscard]] bool CopyGameReadyDds(std::vector<unsigned char>& bytes) const;

  private:
    std::vector<unsigned char> saved_;  // its buffer reused from one save to the next
    bool savedValid_ = false;
    std::vector<unsigned char> readyDds_;  // the current image's own DDS file, where it has one
};

}  // namespace velmora
