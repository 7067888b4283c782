/*
 * Builds the meshes, codec and dialog that the save tests run on, and splits the script a save
 * leaves behind. The codec and the dialog record each call before they answer, so a test can count
 * attempts that failed too. An image has to be loaded before SaveImage can write, and it stays
 * current until another load succeeds.
 */
#include "SaveTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

#include "platform/Error.h"
#include "platform/File.h"

namespace velmora::test {

namespace {

void AppendInt32(std::vector<unsigned char>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
}

}  // namespace

// Each offset is taken just before its tag is appended. The name starts 36 bytes further on, which
// the fixture's Patched relies on. With two names of 8 characters the offsets are 40 and 40 + 36 +
// 8 + 23 = 107.
MeshFixture MeshWithTextures(const std::vector<std::string>& names) {
    MeshFixture mesh;
    mesh.Bytes.assign(40, 0x5A);
    for (const std::string& name : names) {
        mesh.Offsets.push_back(static_cast<std::int32_t>(mesh.Bytes.size()));
        mesh.Bytes.insert(mesh.Bytes.end(), std::begin(TextureTag), std::end(TextureTag));
        AppendInt32(mesh.Bytes, 0);           // no name of its own
        AppendInt32(mesh.Bytes, 0xFFFFFFFF);  // no properties
        AppendInt32(mesh.Bytes, 0xFFFFFFFF);  // no pixel data
        mesh.Bytes.push_back(1);              // external file
        AppendInt32(mesh.Bytes, static_cast<std::uint32_t>(name.size()));
        mesh.Bytes.insert(mesh.Bytes.end(), name.begin(), name.end());
        mesh.Bytes.insert(mesh.Bytes.end(), 23, 0xA5);
    }
    return mesh;
}

std::vector<std::string> ScriptLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // The unfinished rest is reported but not returned, and the loop has to stop because
            // no further CR LF can be found.
            ADD_FAILURE() << "script does not end in CR LF: " << text.substr(start);
            break;
        }
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF in: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

bool FakeCodec::LoadImage(const std::string& path) {
    loaded.push_back(path);
    if (failLoad) return false;
    try {
        File file = File::OpenForReading(path);
        std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
        // Cut to the count that was read, so a short read leaves no zero bytes at the end.
        bytes.resize(file.Read(bytes.data(), bytes.size()));
        image_ = bytes;
        return true;
    } catch (const IoError&) {
        return false;
    }
}

bool FakeCodec::LoadImageBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    loaded.push_back("memory:" + name);
    if (failLoad) return false;
    image_ = std::string(bytes.begin(), bytes.end());
    return true;
}

bool FakeCodec::SaveImage(const std::string& path) {
    saved.push_back(path);
    // Runs ahead of the failure check, so the hook acts even where the conversion is set to fail.
    if (duringSave) duringSave(path);
    if (failSave || !image_) return false;
    // Written as the real codec writes: never over anything, and a write the device
    // cut short (a full disk) leaves nothing behind.
    try {
        const std::string content = "converted:" + *image_;
        WriteNewFile(path, content.data(), content.size());
        return true;
    } catch (const IoError&) {
        return false;
    }
}

std::optional<std::string> ScriptedSaveUi::ExecuteSaveDialog() {
    // The count goes up before the range check, so a dialog beyond the script is counted as well.
    const std::size_t index = static_cast<std::size_t>(dialogs++);
    if (index >= answers.size()) {
        ADD_FAILURE() << "save dialog shown once more than scripted";
        return std::nullopt;
    }
    return answers[index];
}

void ScriptedSaveUi::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    boxes.push_back({text, caption, icon});
}

}  // namespace velmora::test
