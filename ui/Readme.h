/*
 * Builds the text of the guide at compile time, once for Windows and once for Linux, as
 * zero-terminated strings. Pieces that read the same in both programs are written once; Join puts
 * them between the pieces of each program, in reading order. Both texts are compiled whatever the
 * platform, and IsWindowsProgram() picks the one that the rest of the program reads. The step
 * numbers are plain characters spread over shared and separate pieces, so adding or removing a
 * step means renumbering the later ones in both programs.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/System.h"

namespace velmora {

// The built-in user guide: lines of at most 56 characters; a numbered step that
// runs over more than one line goes on indented by four spaces. Each program's
// guide describes that program: how it is installed and started, how it converts
// textures, and its options.

namespace readme {

// The pieces joined into one text when the program is built, with a single
// terminating zero.
template <std::size_t... N>
constexpr auto Join(const char (&... parts)[N]) {
    // Each N counts the literal's own terminating zero, so one is taken off per piece and a single
    // one added back. Join("ab\n", "c") has N of 4 and 2, which gives 4 + 2 - 2 + 1 = 5
    // characters: four of text and the zero. The sum has no value for an empty pack, so at least
    // one piece is needed. The braces fill the array with zeros, and the last of these stays as
    // the terminator.
    std::array<char, (N + ...) - sizeof...(N) + 1> text{};
    // The place where the next piece goes. The comma fold runs from left to right, so the pieces
    // land in the order they are passed: for "ab\n" and "c" it goes 0, 3, 4. Copying N - 1
    // characters leaves out each piece's zero, which would otherwise end the text after the first
    // piece.
    std::size_t at = 0;
    ((std::copy_n(parts, N - 1, text.begin() + at), at += N - 1), ...);
    // Here `at` is the index of the last element, which no copy has touched and which is therefore
    // still zero.
    return text;
}

// The pieces are arrays and not pointers because Join reads their lengths from their types; a
// const char* would not match its parameter. The empty line at the end separates the title from
// the introduction that follows it.
inline constexpr char kTitle[] =
    "Velmora readme\n"
    "------------------------\n"
    "\n";

// Steps 4 to 6, the same in both programs.
inline constexpr char kWorking[] =
    "4. Press the button \"Load from\" (Ctrl+O) and find the\n"
    "    mesh, or drop the mesh on the window. Right-click\n"
    "    \"Load from\" for the meshes you opened lately.\n"
    "5. Look at the textures and rename what you want. The\n"
    "    game knows the dds, bmp and tga formats; many\n"
    "    editing programs know only bmp of these.\n"
    "    Tick \"Fit to pane\" to see a large texture whole;\n"
    "    see-through parts show on a checkerboard.\n"
    "6. Click \"Save as\" (Ctrl+S) and type the name of the\n"
    "    new mesh. New names not saved yet are never lost\n"
    "    without a question.\n";

// Step 8 stands apart from steps 4 to 6 because step 7, which names the folders, differs between
// the programs and has to come between them.
inline constexpr char kEditing[] =
    "8. Edit the new texture files in a picture editing\n"
    "    program.\n";

// Goes last: it ends without a line break, so a piece put after it would run on in the same line.
// The line break it starts with makes the empty line after step 9, whose own text already ends its
// line.
inline constexpr char kRules[] =
    "\n"
    "Warning: a new texture name must have the same length\n"
    "as the old name unless \"Allow names of another length\"\n"
    "is ticked in Options. Velmora tests this automatically.\n"
    "\n"
    "The list's third column says where the game finds each\n"
    "original texture; \"missing\" means nowhere, and the mesh\n"
    "shows nothing there. Click a column's header to sort the\n"
    "rows by it, again to reverse. When several records of\n"
    "the mesh name one texture, the row's tooltip and the\n"
    "line above the picture say how many; a new name reaches\n"
    "all of them while\n"
    "\"Rename every record of a name together\" is ticked in\n"
    "Options (the default). When a texture cannot be placed,\n"
    "the message says why on its second line.";

// The Windows program's.
inline constexpr auto kWindows = Join(kTitle,
                                      "Velmora loads a mesh (\".nif\") from the TES CS CD or from\n"
                                      "the plug-ins of your installed game and tells you which\n"
                                      "textures the mesh uses. You can give these textures new\n"
                                      "names; Velmora then saves the mesh to a new nif file and\n"
                                      "copies the textures to the relevant folders of your\n"
                                      "Morrowind installation.\n"
                                      "\n"
                                      "When you change the extension in a texture name, Velmora\n"
                                      "converts the texture to the new format, provided the\n"
                                      "DevIL library (\"devil.dll\") is present. Bmp, dds, tga\n"
                                      "and many other formats are supported; newer versions of\n"
                                      "the library may bring more.\n"
                                      "\n"
                                      "How to use\n"
                                      "\n"
                                      "1. Unpack \"Velmora.exe\" into any folder.\n"
                                      "2. Put the TES CS CD into your CD drive when you need\n"
                                      "    meshes or textures from it.\n"
                                      "3. Run \"Velmora.exe\". F1 shows this readme.\n",
                                      kWorking,
                                      "7. The mesh and the textures are copied into the\n"
                                      "    relevant folders of your Morrowind installation:\n"
                                      "    the mesh where you chose, the textures to the\n"
                                      "    \"Textures\" folder.\n",
                                      kEditing, "9. Use the new model in the TES CS.\n", kRules);

// The Linux program's.
inline constexpr auto kLinux =
    Join(kTitle,
         "Velmora loads a mesh (\".nif\") from the TES CS CD or from\n"
         "the data of your game (Morrowind under Wine, or OpenMW)\n"
         "and tells you which textures the mesh uses. You can give\n"
         "these textures new names; Velmora then saves the mesh to\n"
         "a new nif file and copies the textures to the relevant\n"
         "\"Textures\" folder of the game's data.\n"
         "\n"
         "When you change the extension in a texture name, Velmora\n"
         "converts the texture to the new format with the DevIL\n"
         "image library, run in its helper \"velmora-imageworker\".\n"
         "Bmp, dds, tga and many other formats are supported;\n"
         "without DevIL the texture is copied as it is.\n"
         "\n"
         "How to use\n"
         "\n"
         "1. Install the package \"velmora\" (or build Velmora from\n"
         "    its sources).\n"
         "2. Put the TES CS CD into your CD drive when you need\n"
         "    meshes or textures from it, and name its folder in\n"
         "    Options.\n"
         "3. Run \"velmora\" from your desktop's menu or a terminal.\n"
         "    F1 shows this readme.\n",
         kWorking,
         "7. The mesh and the textures are copied into the\n"
         "    relevant folders of your game's data: the mesh\n"
         "    where you chose, the textures to the \"Textures\"\n"
         "    folder, listed in the \".LOG\" script beside the mesh.\n",
         kEditing, "9. Use the new model in the TES CS or in OpenMW-CS.\n", kRules);

}  // namespace readme

// The array has static storage, so the pointer is a constant and stays valid as long as the
// program runs. The length is lost here: a reader finds the end by the terminating zero, so no
// piece may hold a zero character of its own.
inline constexpr const char* kWindowsReadmeText = readme::kWindows.data();
inline constexpr const char* kLinuxReadmeText = readme::kLinux.data();

// The guide of the program this build makes.
inline const char* const kReadmeText = IsWindowsProgram() ? kWindowsReadmeText : kLinuxReadmeText;

}  // namespace velmora
