/*
 * Encodes the current image into a reused buffer and writes it to a new file, keeping those bytes
 * at hand until the next save or exchange, and holds apart a loaded DDS file that can be copied
 * out unchanged.
 */
#include "files/EncodingCodec.h"

#include <utility>

#include "files/codec/Writers.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/PathRules.h"

namespace velmora {

bool EncodingCodec::EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes) {
    std::size_t inRoom = 0;
    return EncodeImage(extension, bytes, {}, inRoom);
}

bool EncodingCodec::SaveImage(const std::string& path) {
    // Reset first, since saved_ is written over: a failure leaves LastSaved empty, not stale.
    savedValid_ = false;
    if (!EncodeImage(ExtractFileExt(path, NativePathStyle()), saved_)) return false;
    try {
        // A name that Windows cannot create is a file that cannot be written.
        WriteNewFile(path, saved_.data(), saved_.size());
    } catch (const Error&) {
        return false;
    }
    savedValid_ = true;
    return true;
}

std::span<const unsigned char> EncodingCodec::LastSaved() const {
    if (!savedValid_) return {};
    return saved_;
}

bool EncodingCodec::ExchangeBuffer(std::vector<unsigned char>& buffer) {
    // Bytes of a failed save are dropped; only the capacity is handed over.
    if (!savedValid_) saved_.clear();
    saved_.swap(buffer);
    savedValid_ = false;
    return true;
}

void EncodingCodec::KeepGameReadyDds(std::vector<unsigned char> bytes) noexcept {
    if (codec::IsGameReadyDds(bytes)) {
        readyDds_ = std::move(bytes);
    } else {
        ForgetGameReadyDds();
    }
}

void EncodingCodec::ForgetGameReadyDds() noexcept {
    // Swapping frees the memory, which clear() would keep.
    std::vector<unsigned char>().swap(readyDds_);
}

bool EncodingCodec::CopyGameReadyDds(std::vector<unsigned char>& bytes) const {
    if (readyDds_.empty()) return false;
    bytes = readyDds_;
    return true;
}

}  // namespace velmora
