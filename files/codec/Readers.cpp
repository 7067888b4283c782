/*
 * Finds out which kind of texture file it is given, by extension or by first bytes, and passes the
 * file to the reader for that kind. ReadPicture applies the size limit common to the readers
 * before any of them runs.
 */
#include "files/codec/Readers.h"

#include <cctype>
#include <cstring>
#include <string>

namespace velmora::codec {

FileKind KindOfExtension(std::string_view extension) noexcept {
    std::string lower;
    // std::tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (const char c : extension) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ".dds") return FileKind::Dds;
    if (lower == ".tga") return FileKind::Tga;
    if (lower == ".bmp") return FileKind::Bmp;
    return FileKind::Unknown;
}

FileKind KindOfContent(std::span<const std::uint8_t> file) noexcept {
    // The length is tested first, so an empty or short file is never read past its end.
    if (file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0) return FileKind::Dds;
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return FileKind::Bmp;
    return FileKind::Unknown;
}

bool ReadPicture(FileKind kind, std::span<const std::uint8_t> file, Picture& picture) {
    if (file.size() > kMaxFileSize) return false;
    switch (kind) {
        case FileKind::Dds:
            return ReadDds(file, picture);
        case FileKind::Tga:
            return ReadTga(file, picture);
        case FileKind::Bmp:
            return ReadBmp(file, picture);
        case FileKind::Unknown:
            return false;
    }
    return false;
}

}  // namespace velmora::codec
