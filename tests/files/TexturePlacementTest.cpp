/*
 * Checks where a texture goes when it is saved under a new name, and whether it must be converted
 * on the way. Each row gives PlanTexturePlacement the new name, the old name and the place where
 * the old texture was found, then compares the planned path and the convert flag. No files are
 * touched.
 */
#include <gtest/gtest.h>

#include "files/TexturePlacement.h"

namespace velmora {
namespace {

using Kind = TextureLocation::Kind;

TEST(TexturePlacementTest, NewNameInTheTexturesFolderAndTheDdsStandIn) {
    // Ends in a backslash because names are appended directly. A leading "textures" folder in a
    // name is dropped, or it would appear twice.
    const std::string textures = "C:\\Games\\Morrowind\\Data Files\\Textures\\";
    const TextureLocation looseTga{Kind::File, textures + "tx_old.tga", {}};
    const TextureLocation looseDds{Kind::File, textures + "tx_old.dds", {}};
    const TextureLocation archivedDds{Kind::Archive, "C:\\M\\Data Files\\Morrowind.bsa",
                                      "textures\\tx_old.dds"};
    const TextureLocation archivedTga{Kind::Archive, "C:\\M\\Data Files\\Morrowind.bsa",
                                      "textures\\tx_old.tga"};
    const struct {
        const char* what;
        const char* name;
        const char* origName;
        // {} means found nowhere; the plan then keeps the new name and asks for no conversion.
        TextureLocation source;
        std::string dest;
        // Stays false when a .dds was found for a .tga name and the new name is .tga too, in
        // either case of letters: the destination becomes "tx_new.dds" instead. Asking for .bmp is
        // a real change of format, so the name stays and this is true.
        bool convert;
    } cases[] = {
        {"copied as named", "tx_new.tga", "tx_old.tga", looseTga, textures + "tx_new.tga", false},
        {"converted", "tx_new.bmp", "tx_old.tga", looseTga, textures + "tx_new.bmp", true},
        {"archived, as named", "tx_new.tga", "tx_old.tga", archivedTga, textures + "tx_new.tga", false},
        {"archived stand-in kept as DDS", "tx_new.tga", "tx_old.tga", archivedDds, textures + "tx_new.dds",
         false},
        {"loose stand-in kept as DDS", "tx_new.TGA", "tx_old.tga", looseDds, textures + "tx_new.dds", false},
        {"stand-in converted to another format", "tx_new.bmp", "tx_old.tga", archivedDds,
         textures + "tx_new.bmp", true},
        {"a DDS named as DDS", "tx_new.dds", "tx_old.dds", archivedDds, textures + "tx_new.dds", false},
        {"found nowhere", "tx_new.tga", "tx_old.tga", {}, textures + "tx_new.tga", false},
        {"textures\\ prefix dropped",
         "Textures\\tx_n.tga",
         "textures\\tx_o.tga",
         {},
         textures + "tx_n.tga",
         false},
        {"textures/ prefix dropped",
         "TEXTURES/sub\\tx_n.tga",
         "textures/sub\\tx_o.tga",
         {},
         textures + "sub\\tx_n.tga",
         false},
        {"prefix and stand-in", "textures\\tx_new.tga", "textures\\tx_old.tga", archivedDds,
         textures + "tx_new.dds", false},
        {"only a whole first folder",
         "texturesX\\a.tga",
         "texturesX\\b.tga",
         {},
         textures + "texturesX\\a.tga",
         false},
        {"not further in",
         "sub\\textures\\a.tga",
         "sub\\textures\\b.tga",
         {},
         textures + "sub\\textures\\a.tga",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TextureTarget placement = PlanTexturePlacement(c.name, c.origName, c.source, textures);
        EXPECT_EQ(placement.dest, c.dest);
        EXPECT_EQ(placement.convert, c.convert);
    }
}

}  // namespace
}  // namespace velmora
