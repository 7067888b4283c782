#pragma once

#include <optional>
#include <string>

#include "ui/controls/Controls.h"

namespace velmora {

// What a file dialog is asked: the toolkit shows it, tests answer it. Paths are
// native paths in the system's 8-bit encoding.
struct FileDialogRequest {
    bool save = false;       // save: the file need not exist, replacing asks, read-only is refused
    std::string initialDir;  // used while fileName names no folder
    std::string fileName;    // the file last chosen, offered again
    std::string nameFilter;  // the filter selected when the dialog opens
};

struct FileDialogAnswer {
    std::string fileName;
    std::string nameFilter;
};

class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // Empty when the user cancels.
    virtual std::optional<FileDialogAnswer> Choose(TForm* parent, const FileDialogRequest& request) = 0;
};

// A message box's text and caption are system text, except where they speak of
// textures: the save's messages name them as the mesh does, in the game's code page.
class MessageBoxes {
  public:
    enum class Icon { Error, Warning };
    virtual ~MessageBoxes() = default;
    // A modal message box with a single OK button.
    virtual void Show(TForm* parent, const std::string& text, const std::string& caption, Icon icon,
                      TTextKind kind = TTextKind::System) = 0;

    enum class Answer { Save, Discard, Cancel };
    // A modal question with the buttons "Save", "Discard" and "Cancel" and the
    // question icon; closing it otherwise (Esc, its close box) answers Cancel.
    virtual Answer AskToSave(TForm* parent, const std::string& text, const std::string& caption) = 0;
};

class FolderBrowser {
  public:
    virtual ~FolderBrowser() = default;
    // A folder chooser with the title above it, nothing preselected, folders only;
    // empty when the user cancels.
    virtual std::optional<std::string> BrowseForFolder(TForm* parent, const std::string& title) = 0;
};

// The filter of both mesh dialogs, as descriptions with their patterns.
inline constexpr const char* kMeshNameFilters[] = {"NetImmerse files (*.nif)", "All files (*.*)"};
inline constexpr const char* kMeshDefaultSuffix = "nif";

// One of the main window's file dialogs: keeps its start folder, the file last
// chosen and the filter last selected between showings.
class TFileDialog {
  public:
    TFileDialog(FileChooser& chooser, bool save) : chooser_(chooser), save_(save) {}

    void SetInitialDir(const std::string& path) { initialDir_ = path; }
    const std::string& InitialDir() const { return initialDir_; }
    // The path of the file last chosen, empty before the first choice.
    const std::string& FileName() const { return fileName_; }

    // Shows the dialog; on a choice keeps the file and makes its folder the
    // process's current folder (bare texture names are looked up there first).
    bool Execute(TForm* parent);
    // Takes a file as if the user had chosen it in the dialog.
    void Select(const std::string& path);

  private:
    FileChooser& chooser_;
    bool save_;
    std::string initialDir_;
    std::string fileName_;
    std::string nameFilter_ = kMeshNameFilters[0];
};

}  // namespace velmora
