#include "files/codec/TextureCodec.h"

#include <cstring>
#include <new>

#include "files/codec/Readers.h"
#include "files/codec/Writers.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/PathRules.h"

namespace velmora {

namespace {

std::string ExtensionOf(const std::string& name) {
    return ExtractFileExt(name, NativePathStyle());
}

}  // namespace

bool TextureCodec::Decode(const std::string& name, std::span<const unsigned char> bytes) {
    loaded_ = false;
    codec::FileKind kind = codec::KindOfExtension(ExtensionOf(name));
    if (kind == codec::FileKind::Unknown) kind = codec::KindOfContent(bytes);
    codec::Picture picture;
    if (!codec::ReadPicture(kind, bytes, picture)) return false;
    picture_ = std::move(picture);
    loaded_ = true;
    return true;
}

bool TextureCodec::LoadImage(const std::string& path) {
    loaded_ = false;
    std::vector<unsigned char> bytes;
    try {
        std::int64_t size = 0;
        File file = File::OpenForReading(path, size);
        if (size <= 0 || static_cast<std::uint64_t>(size) > codec::kMaxFileSize) return false;
        bytes.resize(static_cast<std::size_t>(size));
        if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
    } catch (const Error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return Decode(path, bytes);
}

bool TextureCodec::LoadImageBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    return Decode(name, bytes);
}

bool TextureCodec::EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes) {
    std::size_t inRoom = 0;
    return EncodeImage(extension, bytes, {}, inRoom);
}

bool TextureCodec::EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes,
                               std::span<unsigned char> room, std::size_t& inRoom) {
    inRoom = 0;
    if (!loaded_) return false;
    bool done = false;
    try {
        switch (codec::KindOfExtension(extension)) {
            case codec::FileKind::Bmp:
                done = codec::WriteBmp(picture_, bytes);
                break;
            case codec::FileKind::Tga:
                done = codec::WriteTga(picture_, bytes);
                break;
            case codec::FileKind::Dds:
                done = codec::WriteDds(picture_, codec::ChooseDdsFormat(picture_), bytes);
                break;
            case codec::FileKind::Unknown:
                break;
        }
    } catch (const std::bad_alloc&) {
        done = false;
    }
    if (!done) {
        bytes.clear();
        return false;
    }
    if (!bytes.empty() && bytes.size() <= room.size()) {
        std::memcpy(room.data(), bytes.data(), bytes.size());
        inRoom = bytes.size();
    }
    return true;
}

bool TextureCodec::SaveImage(const std::string& path) {
    savedValid_ = false;
    if (!EncodeImage(ExtensionOf(path), saved_)) return false;
    try {
        WriteNewFile(path, saved_.data(), saved_.size());
    } catch (const Error&) {
        return false;
    }
    savedValid_ = true;
    return true;
}

std::span<const unsigned char> TextureCodec::LastSaved() const {
    if (!savedValid_) return {};
    return saved_;
}

bool TextureCodec::ExchangeBuffer(std::vector<unsigned char>& buffer) {
    if (!savedValid_) saved_.clear();
    saved_.swap(buffer);
    savedValid_ = false;
    return true;
}

}  // namespace velmora
