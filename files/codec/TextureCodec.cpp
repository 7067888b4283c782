#include "files/codec/TextureCodec.h"

#include <cstring>
#include <new>
#include <utility>

#include "files/codec/Readers.h"
#include "files/codec/Writers.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/PathRules.h"
#include "platform/SystemImaging.h"

namespace velmora {

namespace {

std::string ExtensionOf(const std::string& name) {
    return ExtractFileExt(name, NativePathStyle());
}

// A picture of a format of none of our readers, read by the system's imaging
// component where it has one (PNG, JPEG, ... on Windows). An opaque picture keeps
// three bytes a pixel, as DevIL reads such files on Linux.
bool ReadThroughSystem(std::span<const unsigned char> bytes, codec::Picture& picture) {
    SystemPicture read;
    if (!DecodeWithSystem(bytes, codec::kMaxPixels, read)) return false;
    bool opaque = true;
    for (std::size_t i = 3; i < read.bgra.size() && opaque; i += 4) opaque = read.bgra[i] == 255;
    picture.width = read.width;
    picture.height = read.height;
    picture.palette.clear();
    picture.paletteAlpha = false;
    if (!opaque) {
        picture.layout = codec::PixelLayout::Bgra;
        picture.pixels = std::move(read.bgra);
        return true;
    }
    picture.layout = codec::PixelLayout::Bgr;
    picture.pixels.resize(read.bgra.size() / 4 * 3);
    for (std::size_t i = 0, o = 0; o < picture.pixels.size(); i += 4, o += 3)
        std::memcpy(&picture.pixels[o], &read.bgra[i], 3);
    return true;
}

// The picture in a format of the system's imaging component (see SystemWritesFormat).
bool WriteThroughSystem(const std::string& extension, const codec::Picture& picture,
                        std::vector<unsigned char>& bytes) {
    if (!SystemWritesFormat(extension)) return false;
    const SystemPicture bgra{picture.width, picture.height, codec::ToBgra(picture)};
    return EncodeWithSystem(extension, bgra, codec::HasAlpha(picture), bytes);
}

}  // namespace

void TextureCodec::Forget() noexcept {
    loaded_ = false;
    ForgetGameReadyDds();
    // Emptied, not freed: the next picture of this size takes the same memory.
    picture_.width = picture_.height = 0;
    picture_.pixels.clear();
    picture_.palette.clear();
    picture_.paletteAlpha = false;
}

bool TextureCodec::Decode(const std::string& name, std::span<const unsigned char> bytes) {
    loaded_ = false;
    ForgetGameReadyDds();
    codec::FileKind kind = codec::KindOfExtension(ExtensionOf(name));
    if (kind == codec::FileKind::Unknown) kind = codec::KindOfContent(bytes);
    codec::Picture picture;
    const bool read = kind == codec::FileKind::Unknown ? ReadThroughSystem(bytes, picture)
                                                       : codec::ReadPicture(kind, bytes, picture);
    if (!read) {
        Forget();
        return false;
    }
    picture_ = std::move(picture);
    loaded_ = true;
    return true;
}

int TextureCodec::ReadRowsInPlace(File& file, std::uint64_t size) {
    unsigned char header[codec::kTgaHeaderSize];
    if (file.Read(header, sizeof header) != sizeof header) return -1;
    codec::TgaRows rows;
    if (!codec::PrepareTgaRows(header, size, picture_, rows)) return -1;
    // From here on picture_ has this file's size and the rows of the picture before:
    // the caller empties it unless every row is read.
    try {
        rowParts_.resize(picture_.height);
        for (std::uint32_t y = 0; y < picture_.height; ++y) {
            const std::uint32_t row = rows.bottomFirst ? picture_.height - 1 - y : y;
            rowParts_[y] = {picture_.pixels.data() + std::size_t{row} * rows.rowSize, rows.rowSize};
        }
        if (file.ReadAt(static_cast<std::int64_t>(rows.offset), rowParts_) == picture_.pixels.size())
            return 1;
    } catch (const Error&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

bool TextureCodec::LoadImage(const std::string& path) {
    // The picture's memory stays for the next one until a load fails.
    loaded_ = false;
    if (!LoadFile(path)) {
        Forget();
        return false;
    }
    return true;
}

bool TextureCodec::LoadFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    try {
        std::int64_t size = 0;
        File file = File::OpenForReading(path, size);
        if (size <= 0 || static_cast<std::uint64_t>(size) > codec::kMaxFileSize) return false;
        // An uncompressed TGA file is read from the file into the picture's rows.
        if (codec::KindOfExtension(ExtensionOf(path)) == codec::FileKind::Tga) {
            const int read = ReadRowsInPlace(file, static_cast<std::uint64_t>(size));
            if (read >= 0) {
                ForgetGameReadyDds();
                loaded_ = read == 1;
                return loaded_;
            }
            file.Seek(0);
        }
        bytes.resize(static_cast<std::size_t>(size));
        if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
    } catch (const Error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Decode(path, bytes)) return false;
    KeepGameReadyDds(std::move(bytes));
    return true;
}

bool TextureCodec::LoadImageBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    if (!Decode(name, bytes)) return false;
    try {
        KeepGameReadyDds(bytes);
    } catch (const std::bad_alloc&) {
        // Then it is encoded afresh.
    }
    return true;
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
                done = CopyGameReadyDds(bytes) ||
                       codec::WriteDds(picture_, codec::ChooseDdsFormat(picture_), bytes);
                break;
            case codec::FileKind::Unknown:
                done = WriteThroughSystem(extension, picture_, bytes);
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

}  // namespace velmora
