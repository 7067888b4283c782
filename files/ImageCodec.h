#pragma once

#include <span>
#include <string>
#include <vector>

namespace velmora {

// The image library as the program uses it: one current image, read from a file
// and written to a file in the format that the file's extension names.
class ImageCodec {
  public:
    virtual ~ImageCodec() = default;
    // Reads the file into the current image; false when it cannot be read.
    [[nodiscard]] virtual bool LoadImage(const std::string& path) = 0;
    // Reads a texture held in memory (an archive entry) into the current image;
    // its name tells the format by the extension, as a file's would. A codec that
    // reads only files answers false.
    [[nodiscard]] virtual bool LoadImageBytes(const std::string& name,
                                              const std::vector<unsigned char>& bytes) {
        (void)name;
        (void)bytes;
        return false;
    }
    // The first bytes of the file that the last LoadImage read (as many as
    // ReadTextureHead would give of it), where the codec read them itself while
    // loading: no second reading of the file for them. False where it holds none.
    virtual bool LoadedHead(std::vector<unsigned char>& head) const {
        (void)head;
        return false;
    }
    // Writes the current image to a new file at path; false when it cannot.
    [[nodiscard]] virtual bool SaveImage(const std::string& path) = 0;
    // The bytes of the file that the last SaveImage wrote, where the codec still
    // holds them: valid until its next operation. Empty where it keeps no copy or
    // the last save failed.
    virtual std::span<const unsigned char> LastSaved() const { return {}; }
    // Swaps the buffer the codec encodes files into with `buffer`: afterwards
    // `buffer` holds what the codec's held (the bytes of the last save, where
    // LastSaved showed them) and the codec writes its next file into the storage
    // that `buffer` had, so that a buffer can go round between the codec and the
    // picture with no copy and no fresh memory. LastSaved is empty afterwards.
    // False, with nothing changed, where the codec has no such buffer of its own.
    virtual bool ExchangeBuffer(std::vector<unsigned char>& buffer) {
        (void)buffer;
        return false;
    }
    // Whether the last operation failed because it ran past the codec's time
    // limit (a texture that hangs the image library), not because the library
    // refused the file. A codec without a limit never times out.
    virtual bool TimedOut() const { return false; }
};

}  // namespace velmora
