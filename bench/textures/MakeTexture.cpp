// Benchmark fixtures only: the textures need the image library's DXT writer and
// its DXT settings, which the program's codec never touches.
#include "bench/textures/MakeTexture.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstddef>
#include <random>
#include <vector>

namespace velmora::bench {

bool MakeTexture(const std::string& path, unsigned size, TextureKind kind) {
    std::vector<ILubyte> pixels(std::size_t{size} * size * 4);
    std::mt19937 noise(7);
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x) {
            ILubyte* p = &pixels[(std::size_t{y} * size + x) * 4];
            p[0] = static_cast<ILubyte>(x / 4 + noise() % 16);
            p[1] = static_cast<ILubyte>(y / 4 + noise() % 16);
            p[2] = static_cast<ILubyte>((x + y) / 8 + noise() % 16);
            p[3] = static_cast<ILubyte>(kind == TextureKind::Dxt5 ? (x ^ y) & 0xFF : 255);
        }
    }
    ilInit();
    iluInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool saved = ilTexImage(size, size, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, pixels.data()) == IL_TRUE;
    if (saved && kind == TextureKind::Tga) {
        saved = ilSave(IL_TGA, path.c_str()) == IL_TRUE;
    } else if (saved) {
        iluBuildMipmaps();
        ilSetInteger(IL_DXTC_FORMAT, kind == TextureKind::Dxt1 ? IL_DXT1 : IL_DXT5);
        saved = ilSave(IL_DDS, path.c_str()) == IL_TRUE;
        // Back to the library's default, so that nothing measured later sees our setting.
        ilSetInteger(IL_DXTC_FORMAT, IL_DXT1);
    }
    ilDeleteImages(1, &image);
    ilBindImage(0);
    return saved;
}

}  // namespace velmora::bench
