// The texture codec of our own against DevIL, texture by texture: the same
// picture, and the same preview bitmap byte for byte.
#include <IL/il.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "files/codec/Readers.h"
#include "files/codec/TextureCodec.h"
#include "files/codec/Writers.h"
#include "files/devil/DevilCodec.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct Bgra {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first
};

// What DevIL makes of a texture: its picture as blue, green, red, alpha, rows
// top first, and the preview's bitmap.
struct DevilResult {
    bool read = false;
    int mipmaps = 0;  // below the first level
    Bgra picture;
    std::vector<unsigned char> bitmap;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(fd, at, size);
        if (done <= 0) return false;
        at += done, size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
    auto* at = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t done = ::read(fd, at, size);
        if (done <= 0) return false;
        at += done, size -= static_cast<std::size_t>(done);
    }
    return true;
}

// DevIL runs in a child process of its own for each texture, as in the program:
// some textures leave its heap damaged for the next one.
DevilResult ReadWithDevil(const std::string& path) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        DevilCodec devil;
        devil.Init();
        std::uint32_t header[4] = {0, 0, 0, 0};
        if (!devil.LoadImage(path)) {
            WriteAll(pipeEnds[1], header, sizeof header);
            ::_exit(0);
        }
        const auto width = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_WIDTH));
        const auto height = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_HEIGHT));
        const bool bottomUp = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
        std::vector<std::uint8_t> copy(std::size_t{width} * height * 4), pixels(copy.size());
        ilCopyPixels(0, 0, 0, width, height, 1, IL_BGRA, IL_UNSIGNED_BYTE, copy.data());
        const std::size_t row = std::size_t{width} * 4;
        for (std::uint32_t y = 0; y < height; ++y) {
            std::copy_n(copy.data() + row * (bottomUp ? height - 1 - y : y), row, pixels.data() + row * y);
        }
        std::vector<unsigned char> bitmap;
        if (!devil.EncodeImage(".bmp", bitmap)) bitmap.clear();
        header[0] = width, header[1] = height, header[2] = static_cast<std::uint32_t>(bitmap.size());
        header[3] = static_cast<std::uint32_t>(ilGetInteger(IL_NUM_MIPMAPS));
        const bool sent = WriteAll(pipeEnds[1], header, sizeof header) &&
                          WriteAll(pipeEnds[1], pixels.data(), pixels.size()) &&
                          WriteAll(pipeEnds[1], bitmap.data(), bitmap.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    DevilResult result;
    std::uint32_t header[4];
    if (child > 0 && ReadAll(pipeEnds[0], header, sizeof header) && header[0] != 0) {
        result.picture.width = header[0];
        result.picture.height = header[1];
        result.picture.pixels.resize(std::size_t{header[0]} * header[1] * 4);
        result.bitmap.resize(header[2]);
        result.mipmaps = static_cast<int>(header[3]);
        result.read = ReadAll(pipeEnds[0], result.picture.pixels.data(), result.picture.pixels.size()) &&
                      ReadAll(pipeEnds[0], result.bitmap.data(), result.bitmap.size());
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    return result;
}

fs::path TextureCorpus() {
    return fs::path(VELMORA_TEXTURE_CORPUS_DIR);
}

std::vector<fs::path> Textures() {
    std::vector<fs::path> found;
    for (const fs::path& folder : {TextureCorpus(), fs::path(VELMORA_TEST_DATA_DIR)}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            // The damaged textures are there to hang or crash DevIL (the codec's
            // own tests hold them); a texture in both folders is read once.
            const std::string name = entry.path().filename().string();
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const fs::path& p) { return p.filename() == name; });
            if (codec::KindOfExtension(entry.path().extension().string()) != codec::FileKind::Unknown &&
                name.rfind("damaged-", 0) != 0 && !seen) {
                found.push_back(entry.path());
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Textures that DevIL reads wrongly or not at all, and what it does; the texture
// codec follows the formats' documentation there.
const std::map<std::string, std::string> kDevilWrong = {
    {"DentonW-DevIL__Test-Images_BMP_LongHeader.bmp", "DevIL refuses the bitmap's 124-byte header"},
    {"DentonW-DevIL__Test-Images_DDS_DDS_dxt2.dds",
     "DevIL divides DXT2's premultiplied colours as (c << 8) / alpha, so full colour at full alpha (256) "
     "wraps to 0"},
    {"DentonW-DevIL__Test-Images_DDS_DDS_dxt4.dds",
     "DevIL refuses DXT4 (DXT5 blocks, colours premultiplied)"},
    {"DentonW-DevIL__Test-Images_DDS_Alpha8.dds",
     "DevIL reads an alpha-only texture as opaque black, its alpha lost"},
};

// DevIL widens channels of fewer than eight bits by shifting alone (five bits
// of 31 become 248, not 255); the formats define the widest value as full. Where
// a channel came from `bits` bits, DevIL's value is ours with the low bits cleared.
bool IsDevilsShiftedValue(int ours, int theirs, int bits) {
    const int dropped = (1 << (8 - bits)) - 1;
    return theirs == (ours & ~dropped);
}

// The bits per channel of textures stored with fewer than eight; 0 for the rest.
int NarrowChannelBits(const std::string& name) {
    static const std::map<std::string, int> bits = {
        {"DentonW-DevIL__Test-Images_BMP_rgb16.bmp", 5},
        {"DentonW-DevIL__Test-Images_TGA_rgb16.tga", 5},
        {"DentonW-DevIL__Test-Images_TGA_rgb15rle.tga", 5},
        {"DentonW-DevIL__Test-Images_DDS_DDS_a1r5g5b5.dds", 5},
        {"DentonW-DevIL__Test-Images_DDS_DDS_x1r5g5b5.dds", 5},
        {"DentonW-DevIL__Test-Images_DDS_DDS_a4r4g4b4.dds", 4},
        {"DentonW-DevIL__Test-Images_DDS_DDS_r5g6b5.dds", 5},
    };
    const auto found = bits.find(name);
    return found == bits.end() ? 0 : found->second;
}

class CodecAgreementTest : public ::testing::Test {
  protected:
    TextureCodec own_;
};

TEST_F(CodecAgreementTest, EveryCorpusTextureDecodesToDevilsPicture) {
    const auto textures = Textures();
    if (!fs::is_directory(TextureCorpus()) && std::getenv("CI") == nullptr) {
        GTEST_SKIP() << "no texture corpus at " << TextureCorpus();
    }
    ASSERT_GE(textures.size(), 40u);
    for (const fs::path& path : textures) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const DevilResult devil = ReadWithDevil(path.string());
        const bool devilRead = devil.read;
        const bool ownRead = own_.LoadImage(path.string());
        if (kDevilWrong.count(name) != 0) {
            EXPECT_TRUE(ownRead);
            std::cout << "[ measured ] " << name << ": DevIL is wrong here: " << kDevilWrong.at(name) << "\n";
            continue;
        }
        EXPECT_EQ(ownRead, devilRead);
        if (!devilRead || !ownRead) {
            std::cout << "[ measured ] " << name << ": refused by both\n";
            continue;
        }
        const Bgra& theirs = devil.picture;
        const codec::Picture& mine = own_.Current();
        EXPECT_EQ(mine.width, theirs.width);
        EXPECT_EQ(mine.height, theirs.height);
        if (mine.width != theirs.width || mine.height != theirs.height) continue;
        const auto ours = codec::ToBgra(mine);
        const bool compressed = codec::KindOfExtension(path.extension().string()) == codec::FileKind::Dds &&
                                mine.layout == codec::PixelLayout::Bgra && NarrowChannelBits(name) == 0;
        const int narrow = NarrowChannelBits(name);
        const bool greenSix = name.find("r5g6b5") != std::string::npos;
        int colour = 0, alpha = 0, unexplained = 0;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < ours.size(); i += 4) {
            int here = 0;
            for (std::size_t c = 0; c < 3; ++c) {
                const int mineValue = ours[i + c], theirValue = theirs.pixels[i + c];
                const int difference = std::abs(mineValue - theirValue);
                here = std::max(here, difference);
                if (narrow != 0) {
                    if (!IsDevilsShiftedValue(mineValue, theirValue, greenSix && c == 1 ? 6 : narrow))
                        ++unexplained;
                } else if (compressed) {
                    // DevIL's shifted ends lose up to 7 of five bits (red, blue) and
                    // 3 of six (green); one more of rounding between them.
                    if (difference > (c == 1 ? 4 : 7)) ++unexplained;
                } else if (difference != 0) {
                    ++unexplained;
                }
            }
            colour = std::max(colour, here);
            alpha = std::max(alpha, std::abs(ours[i + 3] - theirs.pixels[i + 3]));
            differing += here != 0 || ours[i + 3] != theirs.pixels[i + 3];
        }
        std::cout << "[ measured ] " << name << ": " << mine.width << "x" << mine.height << ", " << differing
                  << " pixels differ, colour at most " << colour << ", alpha at most " << alpha << "\n";
        EXPECT_EQ(unexplained, 0) << "channel values that DevIL's widening does not explain";
        EXPECT_EQ(alpha, 0);

        // The preview's bitmap: the same file.
        std::vector<unsigned char> ownBitmap;
        ASSERT_TRUE(own_.EncodeImage(".bmp", ownBitmap));
        if (colour == 0) {
            EXPECT_TRUE(devil.bitmap == ownBitmap) << "the preview's bitmaps differ";
        } else {
            EXPECT_EQ(devil.bitmap.size(), ownBitmap.size()) << "the preview's bitmaps differ in form";
        }
    }
}

// What the texture codec writes, DevIL reads as the same picture: Targa and
// bitmap exactly (a bitmap has no alpha), DDS within what DXT keeps, alpha that is
// only on and off exactly, and with the whole chain of mipmaps.
TEST_F(CodecAgreementTest, ConvertedTexturesReadBackInDevilAsTheSamePicture) {
    if (!fs::is_directory(TextureCorpus()) && std::getenv("CI") == nullptr) {
        GTEST_SKIP() << "no texture corpus at " << TextureCorpus();
    }
    test::TempDir dir;
    int file = 0, copied = 0;
    for (const fs::path& path : Textures()) {
        const std::string name = path.filename().string();
        if (!own_.LoadImage(path.string())) continue;
        const codec::Picture source = own_.Current();
        const auto expected = codec::ToBgra(source);
        for (const char* extension : {".tga", ".bmp", ".dds"}) {
            SCOPED_TRACE(name + " as " + extension);
            const std::string target = dir.File("converted" + std::to_string(++file) + extension);
            ASSERT_TRUE(own_.SaveImage(target));
            const DevilResult devil = ReadWithDevil(target);
            ASSERT_TRUE(devil.read);
            ASSERT_EQ(devil.picture.width, source.width);
            ASSERT_EQ(devil.picture.height, source.height);
            const auto& got = devil.picture.pixels;
            const std::string kind = extension;
            int worstColour = 0, worstAlpha = 0;
            double sum = 0;
            for (std::size_t i = 0; i < expected.size(); i += 4) {
                const bool transparent = expected[i + 3] < 128;
                for (std::size_t c = 0; c < 3; ++c) {
                    // A DXT1 pixel below half alpha is transparent black.
                    if (kind == ".dds" && transparent &&
                        codec::ChooseDdsFormat(source) == codec::DdsFormat::Dxt1)
                        break;
                    const int d = std::abs(expected[i + c] - got[i + c]);
                    worstColour = std::max(worstColour, d);
                    sum += d;
                }
                if (kind != ".bmp") worstAlpha = std::max(worstAlpha, std::abs(expected[i + 3] - got[i + 3]));
            }
            const double mean = sum / static_cast<double>(expected.size() / 4 * 3);
            if (kind == ".dds" && codec::IsGameReadyDds(test::ReadBytes(path))) {
                // The game takes it as it is: the very file, as the DevIL codec gives it.
                EXPECT_TRUE(test::ReadBytes(target) == test::ReadBytes(path));
                ++copied;
            } else if (kind == ".dds") {
                const auto format = codec::ChooseDdsFormat(source);
                std::cout << "[ measured ] " << name << " as "
                          << (format == codec::DdsFormat::Dxt1 ? "DXT1" : "DXT5") << ": mean colour error "
                          << mean << ", worst " << worstColour << ", alpha worst " << worstAlpha << ", "
                          << devil.mipmaps + 1 << " levels\n";
                // DevIL's shifted widening alone costs about 2; DevIL's own DXT1
                // writer makes 8.8 and 7.2 of the noisiest two (a4r4g4b4, a8b8g8r8).
                EXPECT_LE(mean, 7.0);
                EXPECT_LE(worstAlpha, format == codec::DdsFormat::Dxt1 ? 0 : 18);
                int levels = 1;
                for (std::uint32_t side = std::max(source.width, source.height); side > 1; side /= 2)
                    ++levels;
                EXPECT_EQ(devil.mipmaps + 1, levels);
            } else if (source.layout == codec::PixelLayout::Bgr ||
                       source.layout == codec::PixelLayout::Bgra ||
                       source.layout == codec::PixelLayout::Indexed ||
                       source.layout == codec::PixelLayout::Luminance) {
                EXPECT_EQ(worstColour, 0);
                EXPECT_EQ(worstAlpha, 0);
            }
        }
    }
    if (fs::is_directory(TextureCorpus())) {
        EXPECT_GT(copied, 5);
    }
}

}  // namespace
}  // namespace velmora
