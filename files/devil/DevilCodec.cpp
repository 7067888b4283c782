#include "files/devil/DevilCodec.h"

#include <IL/il.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <system_error>
#include <utility>

#include "files/PictureFile.h"
#include "files/codec/Picture.h"
#include "files/codec/Writers.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"
#include "platform/PathRules.h"

namespace velmora {

namespace {

// Start-up skips DevIL's initialisation when reading the game folder failed, so
// every call checks it: without it DevIL has no current image to work on.
bool devilInitialised = false;

// Larger than anything the worker can hold under its memory limit.
constexpr std::size_t kMaxEncodedSize = std::size_t{1} << 30;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Formats that the library writes through a file handle of ours, by the
// extensions that make its file saving choose them. The others go through a file
// of the worker's own: the library writes PCX, RAW and C headers only to a file it
// opens, and picks PGM and PBM only by a file's name.
struct StreamFormat {
    const char* extension;
    ILenum type;
};
constexpr StreamFormat kStreamFormats[] = {
    {"bmp", IL_BMP},  {"dds", IL_DDS},  {"tga", IL_TGA},  {"png", IL_PNG}, {"jpg", IL_JPG},   {"jpe", IL_JPG},
    {"jpeg", IL_JPG}, {"tif", IL_TIF},  {"tiff", IL_TIF}, {"ppm", IL_PNM}, {"sgi", IL_SGI},   {"bw", IL_SGI},
    {"rgb", IL_SGI},  {"rgba", IL_SGI}, {"psd", IL_PSD},  {"hdr", IL_HDR}, {"wbmp", IL_WBMP}, {"vtf", IL_VTF},
};

// Where the library's writer puts the file: a buffer that grows as it writes,
// seeks included, so the writer runs exactly once. Running it twice would not do:
// each run of the DDS writer drops or restores the mipmaps of the current image.
struct MemorySink {
    std::vector<unsigned char>& bytes;
    std::size_t position = 0;
    bool failed = false;  // a write that could not be kept whole
};

MemorySink& SinkOf(ILHANDLE handle) {
    return *static_cast<MemorySink*>(handle);
}

ILint ILAPIENTRY SinkWrite(const void* data, ILuint size, ILuint count, ILHANDLE handle) {
    MemorySink& sink = SinkOf(handle);
    const std::size_t length = std::size_t{size} * count;
    if (sink.failed || sink.position + length > kMaxEncodedSize) {
        sink.failed = true;
        return 0;
    }
    const auto* from = static_cast<const unsigned char*>(data);
    auto& out = sink.bytes;
    try {
        if (sink.position > out.size()) out.resize(sink.position);  // a seek past the end leaves zeros
        const std::size_t overwritten = std::min(length, out.size() - sink.position);
        if (overwritten > 0) std::memcpy(out.data() + sink.position, from, overwritten);
        out.insert(out.end(), from + overwritten, from + length);
    } catch (const std::bad_alloc&) {
        sink.failed = true;
        return 0;
    }
    sink.position += length;
    return static_cast<ILint>(count);
}

ILint ILAPIENTRY SinkPutc(ILubyte byte, ILHANDLE handle) {
    return SinkWrite(&byte, 1, 1, handle) == 1 ? byte : -1;
}

ILint ILAPIENTRY SinkSeek(ILHANDLE handle, ILint offset, ILint origin) {
    MemorySink& sink = SinkOf(handle);
    const long long base = origin == SEEK_CUR   ? static_cast<long long>(sink.position)
                           : origin == SEEK_END ? static_cast<long long>(sink.bytes.size())
                                                : 0;
    const long long target = base + offset;
    if (target < 0) return -1;
    sink.position = static_cast<std::size_t>(target);
    return 0;
}

ILint ILAPIENTRY SinkTell(ILHANDLE handle) {
    return static_cast<ILint>(SinkOf(handle).position);
}

ILHANDLE ILAPIENTRY SinkOpen(ILconst_string) {
    return nullptr;
}  // never asked: the handle is given

void ILAPIENTRY SinkClose(ILHANDLE) {}

// A picture of 8-bit RGBA pixels, top row first, rows tightly packed.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels;  // width * height * 4 bytes
};

// The current image as 8-bit RGBA, top row first; false where DevIL cannot give it.
bool CurrentPicture(RgbaPicture& picture) {
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > kMaxEncodedSize) {
        return false;
    }
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    try {
        picture.pixels.assign(std::size_t{picture.width} * picture.height * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (ilCopyPixels(0, 0, 0, picture.width, picture.height, 1, IL_RGBA, IL_UNSIGNED_BYTE,
                     picture.pixels.data()) == 0) {
        return false;
    }
    if (ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
        const std::size_t row = std::size_t{picture.width} * 4;
        for (std::size_t top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(picture.pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                             picture.pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                             picture.pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
        }
    }
    return true;
}

// Whether the file, read back by the library, is the current image: the same size,
// and pixels that differ by little on average (nothing where the format loses nothing).
bool ReadsBackAsTheCurrentImage(ILenum type, const std::vector<unsigned char>& bytes) {
    RgbaPicture current, back;
    if (!CurrentPicture(current) || bytes.size() > kMaxEncodedSize) return false;
    const ILuint original = static_cast<ILuint>(ilGetInteger(IL_CUR_IMAGE));
    ILuint scratch = 0;
    ilGenImages(1, &scratch);
    ilBindImage(scratch);
    const bool read =
        ilLoadL(type, bytes.data(), static_cast<ILuint>(bytes.size())) != IL_FALSE && CurrentPicture(back);
    ilBindImage(original);
    ilDeleteImages(1, &scratch);
    if (!read || back.width != current.width || back.height != current.height) return false;
    std::uint64_t difference = 0;
    for (std::size_t i = 0; i < current.pixels.size(); ++i) {
        difference += static_cast<std::uint64_t>(std::abs(current.pixels[i] - back.pixels[i]));
    }
    return difference <= current.pixels.size() * 4;
}

bool EncodeInMemory(ILenum type, std::vector<unsigned char>& bytes) {
    // Room for the pixels and a header, so that most files need no second buffer.
    const auto pixels = static_cast<std::size_t>(std::max(ilGetInteger(IL_IMAGE_SIZE_OF_DATA), 0));
    if (bytes.capacity() < pixels + 4096) bytes.reserve(pixels + 4096);
    // Errors left from before would be taken for this writer's.
    for (int i = 0; i < 64 && ilGetError() != IL_NO_ERROR; ++i) {
    }
    MemorySink sink{bytes};
    ilSetWrite(SinkOpen, SinkClose, SinkPutc, SinkSeek, SinkTell, SinkWrite);
    const ILuint written = ilSaveF(type, &sink);
    ilResetWrite();
    if (sink.failed || bytes.empty()) return false;
    if (written != 0) return true;
    // The library hands its writers' byte count through a one-byte boolean: a file
    // of a multiple of 256 bytes (a 16 by 16 DXT1 is 256) comes back as a failure
    // though it was written whole. Such a file counts where the writer raised no
    // error and it reads back as the same picture.
    return bytes.size() % 256 == 0 && ilGetError() == IL_NO_ERROR && ReadsBackAsTheCurrentImage(type, bytes);
}

// The library's TGA writer fills the header's X and Y origin (bytes 8 to 11) with
// whatever its memory held; the program sets no origin, so they are zero.
void ClearTgaOrigin(std::vector<unsigned char>& bytes) {
    if (bytes.size() >= 12) std::fill(bytes.begin() + 8, bytes.begin() + 12, static_cast<unsigned char>(0));
}

// Red and blue swapped in count bytes of four-byte pixels.
void SwapRedBlue(const unsigned char* from, unsigned char* to, std::size_t count) {
    for (std::size_t x = 0; x < count; x += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, from + x, 4);
        pixel = (pixel & 0xFF00FF00u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFFu) << 16;
        std::memcpy(to + x, &pixel, 4);
    }
}

// The current image as a DDS file of the program's own compressor (see EncodeImage).
bool EncodeDds(std::vector<unsigned char>& bytes) {
    RgbaPicture rgba;
    if (!CurrentPicture(rgba)) return false;
    try {
        codec::Picture picture;
        picture.width = rgba.width;
        picture.height = rgba.height;
        picture.layout = codec::PixelLayout::Bgra;
        picture.pixels = std::move(rgba.pixels);
        SwapRedBlue(picture.pixels.data(), picture.pixels.data(), picture.pixels.size());
        return codec::WriteDds(picture, codec::ChooseDdsFormat(picture), bytes);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return false;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight pixels a step by one byte shuffle: twice as fast as the shifts above.
__attribute__((target("avx2"))) void SwapRedBlueAvx2(const unsigned char* from, unsigned char* to,
                                                     std::size_t count) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3,
                                           6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    std::size_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), _mm256_shuffle_epi8(pixels, order));
    }
    SwapRedBlue(from + x, to + x, count - x);
}
#endif

using SwapRow = void (*)(const unsigned char*, unsigned char*, std::size_t);

SwapRow RedBlueSwapper() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return SwapRedBlueAvx2;
#endif
    return SwapRedBlue;
}

// The bitmap that the library's writer makes of an image of 8-bit RGB, RGBA, BGR
// or BGRA pixels without a palette, byte for byte, made here in one pass into the
// kept buffer. The library's writer converts such an image into a fresh copy and
// flips that into another before writing it, which for a large texture costs more
// than reading it did; the pages of the kept buffer are mapped already. The file
// goes where room(size) says; false, with nothing written, for any other image
// (the library's writer takes those) and where room gives none.
template <typename Room>
bool EncodePlainBitmap(Room&& room) {
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    const bool swapRedBlue = format == IL_RGB || format == IL_RGBA;
    const std::size_t pixelSize = format == IL_RGBA || format == IL_BGRA ? 4 : 3;
    if ((format != IL_RGB && format != IL_RGBA && format != IL_BGR && format != IL_BGRA) ||
        ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE || ilGetInteger(IL_IMAGE_DEPTH) != 1 ||
        ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) != static_cast<ILint>(pixelSize) ||
        ilGetInteger(IL_PALETTE_TYPE) != IL_PAL_NONE) {
        return false;
    }
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const unsigned char* pixels = ilGetData();
    if (width <= 0 || height <= 0 || pixels == nullptr) return false;
    const std::size_t rowSize = static_cast<std::size_t>(width) * pixelSize;
    const std::size_t stride = (rowSize + 3) / 4 * 4;
    const std::size_t rows = static_cast<std::size_t>(height);
    constexpr std::size_t kHeaderSize = 54;
    if (stride > (kMaxEncodedSize - kHeaderSize) / rows) return false;
    const std::size_t size = kHeaderSize + stride * rows;
    unsigned char* out = room(size);
    if (out == nullptr) return false;
    const auto put = [&out](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) *out++ = static_cast<unsigned char>(value >> (8 * i));
    };
    put('B' | 'M' << 8, 2);
    put(static_cast<std::uint32_t>(size), 4);
    put(0, 4);            // reserved
    put(kHeaderSize, 4);  // where the pixels start: no palette
    put(40, 4);           // the info header's size
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);  // positive: the rows run bottom-up
    put(1, 2);                                   // planes
    put(static_cast<std::uint32_t>(pixelSize * 8), 2);
    for (int field = 0; field < 6; ++field) put(0, 4);  // no compression, sizes and colours left open

    const bool bottomUp = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
    const SwapRow swapRow = RedBlueSwapper();
    for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* from = pixels + rowSize * (bottomUp ? y : rows - 1 - y);
        unsigned char* to = out + stride * y;
        if (!swapRedBlue) {
            std::memcpy(to, from, rowSize);
        } else if (pixelSize == 4) {
            swapRow(from, to, rowSize);
        } else {
            for (std::size_t x = 0; x < rowSize; x += 3) {
                to[x] = from[x + 2];
                to[x + 1] = from[x + 1];
                to[x + 2] = from[x];
            }
        }
        std::fill(to + rowSize, to + stride, static_cast<unsigned char>(0));
    }
    return true;
}

// A folder of this worker's own, for the formats that the library writes only to
// a file of its choosing. Removed when the worker ends normally.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        if (error) return;
        std::random_device seed;
        for (int attempt = 0; attempt < 20 && path_.empty(); ++attempt) {
            auto candidate = base / ("velmora-imageworker-" + std::to_string(seed()));
            if (std::filesystem::create_directory(candidate, error)) {
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace, error);
                path_ = candidate;
            }
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

bool EncodeThroughScratchFile(const std::string& extension, std::vector<unsigned char>& bytes) {
    // The name goes into a file name: letters and digits only.
    if (extension.size() < 2 || extension.size() > 16 ||
        !std::all_of(extension.begin() + 1, extension.end(),
                     [](unsigned char c) { return std::isalnum(c); })) {
        return false;
    }
    static ScratchFolder folder;
    if (folder.Path().empty()) return false;
    const auto file = folder.Path() / ("image" + extension);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    bool done = ilSaveImage(file.string().c_str()) == IL_TRUE;
    if (done) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        done = !in.bad();
    }
    std::filesystem::remove(file, ignored);
    return done;
}

}  // namespace

void DevilCodec::Init() {
    if (devilInitialised) return;
    ilInit();
    devilInitialised = true;
}

// Each file goes into a fresh image. Read again into the same image, DevIL keeps
// something of the last DDS it wrote from it, and every later DDS grows by that much.
static void BindFreshImage() {
    static ILuint image = 0;
    if (image != 0) ilDeleteImages(1, &image);
    ilGenImages(1, &image);
    ilBindImage(image);
}

// The first bytes of the file (kTextureHeadSize at most, as ReadTextureHead gives
// them) into head, and where it begins as a DDS file does and holds at most
// kMaxEncodedSize bytes, all of them into dds (else dds is empty). False where
// the file cannot be read.
static bool ReadHeadAndDds(const std::string& native, std::vector<unsigned char>& head,
                           std::vector<unsigned char>& dds) {
    dds.clear();
    head.clear();
    std::ifstream in(native, std::ios::binary);
    if (!in) return false;
    head.resize(kTextureHeadSize);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return false;
    if (head.size() < 4 || std::memcmp(head.data(), "DDS ", 4) != 0) return true;
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxEncodedSize) return true;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (in.read(reinterpret_cast<char*>(bytes.data()), size)) dds = std::move(bytes);
    return true;
}

bool DevilCodec::LoadImage(const std::string& path) {
    ForgetGameReadyDds();
    headValid_ = false;
    if (!devilInitialised) return false;
    const std::string native = ToNativePath(path);
    BindFreshImage();
    if (ilLoadImage(native.c_str()) == IL_FALSE) return false;
    try {
        std::vector<unsigned char> dds;
        headValid_ = ReadHeadAndDds(native, head_, dds);
        KeepGameReadyDds(std::move(dds));
    } catch (const std::bad_alloc&) {
        // Then it is encoded afresh, and the head read again where it is asked for.
        headValid_ = false;
    }
    return true;
}

bool DevilCodec::LoadedHead(std::vector<unsigned char>& head) const {
    if (!headValid_) return false;
    head = head_;
    return true;
}

bool DevilCodec::LoadImageBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    ForgetGameReadyDds();
    headValid_ = false;
    if (!devilInitialised || bytes.empty() || bytes.size() > kMaxEncodedSize) return false;
    const auto size = static_cast<ILuint>(bytes.size());
    ILenum type = ilTypeFromExt(name.c_str());
    if (type == IL_TYPE_UNKNOWN) type = ilDetermineTypeL(bytes.data(), size);
    if (type == IL_TYPE_UNKNOWN) return false;
    BindFreshImage();
    if (ilLoadL(type, bytes.data(), size) == IL_FALSE) return false;
    if (codec::IsGameReadyDds(bytes)) {
        try {
            KeepGameReadyDds(bytes);
        } catch (const std::bad_alloc&) {
            // Then it is encoded afresh.
        }
    }
    return true;
}

bool DevilCodec::EncodeImage(const std::string& extension, std::vector<unsigned char>& bytes,
                             std::span<unsigned char> room, std::size_t& inRoom) {
    inRoom = 0;
    if (!devilInitialised) return false;
    if (extension.empty() || extension[0] != '.') {
        bytes.clear();
        return false;
    }
    const std::string name = Lower(extension.substr(1));
    const auto roomFor = [&](std::size_t size) -> unsigned char* {
        if (size <= room.size()) {
            inRoom = size;
            return room.data();
        }
        // Growing fills with zeros, shrinking touches nothing: a buffer of the
        // same size as last time is written once.
        try {
            if (bytes.size() != size) bytes.resize(size);
        } catch (const std::bad_alloc&) {
            bytes.clear();
            return nullptr;
        }
        return bytes.data();
    };
    if (name == "bmp" && EncodePlainBitmap(roomFor)) return true;
    inRoom = 0;
    bytes.clear();
    bool done = false;
    const auto stream = std::find_if(std::begin(kStreamFormats), std::end(kStreamFormats),
                                     [&](const StreamFormat& format) { return name == format.extension; });
    if (name == "dds") {
        try {
            done = CopyGameReadyDds(bytes) || EncodeDds(bytes);
        } catch (const std::bad_alloc&) {
            bytes.clear();
        }
    } else if (stream != std::end(kStreamFormats)) {
        done = EncodeInMemory(stream->type, bytes);
        // Some writers take no luminance with alpha (TGA): the same picture in RGBA.
        if (!done && ilGetInteger(IL_IMAGE_FORMAT) == IL_LUMINANCE_ALPHA &&
            ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) != IL_FALSE) {
            bytes.clear();
            done = EncodeInMemory(stream->type, bytes);
        }
    } else {
        done = EncodeThroughScratchFile(extension, bytes);
    }
    if (done && name == "tga") ClearTgaOrigin(bytes);
    if (done && !bytes.empty() && bytes.size() <= room.size()) {
        std::memcpy(room.data(), bytes.data(), bytes.size());
        inRoom = bytes.size();
    }
    return done;
}

}  // namespace velmora
