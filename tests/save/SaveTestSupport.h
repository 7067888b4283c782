#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/MeshImage.h"
#include "files/ImageCodec.h"
#include "platform/FileServices.h"
#include "save/SaveWorkflow.h"

namespace velmora::test {

// A mesh of filler bytes around one ordinary texture record per name, with the
// offsets of the records.
struct MeshFixture {
    std::vector<unsigned char> Bytes;
    std::vector<std::int32_t> Offsets;
};
MeshFixture MeshWithTextures(const std::vector<std::string>& names);

// The lines of a script, split at CR LF; fails the test when the text does not
// end in CR LF or holds a bare CR or LF.
std::vector<std::string> ScriptLines(const std::string& text);

// Stands in for the image library: reads a file into its current image and
// "converts" it by writing the marker "converted:" and the bytes read. Either
// step can be made to fail.
class FakeCodec : public ImageCodec {
  public:
    bool LoadImage(const std::string& path) override;
    // Recorded as "memory:" and the name.
    bool LoadImageBytes(const std::string& name, const std::vector<unsigned char>& bytes) override;
    bool SaveImage(const std::string& path) override;

    bool failLoad = false;
    bool failSave = false;
    // Runs when a conversion starts, before anything is written: what another
    // program does at that moment.
    std::function<void(const std::string& path)> duringSave;
    std::vector<std::string> loaded;
    std::vector<std::string> saved;

  private:
    std::optional<std::string> image_;
};

// The save dialog and message boxes with scripted answers.
class ScriptedSaveUi : public SaveUi {
  public:
    struct Box {
        std::string text;
        std::string caption;
        MessageIcon icon;
        friend bool operator==(const Box&, const Box&) = default;
    };

    std::optional<std::string> ExecuteSaveDialog() override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;

    std::vector<std::optional<std::string>> answers;  // one per dialog, in order
    int dialogs = 0;
    std::vector<Box> boxes;
};

// Boxes shown readably where a test fails.
inline void PrintTo(const ScriptedSaveUi::Box& box, std::ostream* out) {
    *out << "{\"" << box.text << "\", \"" << box.caption << "\", " << static_cast<int>(box.icon) << "}";
}

}  // namespace velmora::test
