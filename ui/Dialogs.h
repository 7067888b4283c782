#pragma once

#include <QString>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace velmora {

// What a file dialog is asked: the Qt side shows it, tests answer it.
struct FileDialogRequest {
    bool save = false;   // save: the file need not exist, replacing asks, read-only is refused
    QString initialDir;  // native path; used while fileName names no folder
    QString fileName;    // native path of the file last chosen, offered again
    QString nameFilter;  // the filter selected when the dialog opens
};

struct FileDialogAnswer {
    QString fileName;  // native path
    QString nameFilter;
};

class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // Empty when the user cancels.
    virtual std::optional<FileDialogAnswer> Choose(QWidget* parent, const FileDialogRequest& request) = 0;
};

class MessageBoxes {
  public:
    enum class Icon { Error, Warning };
    virtual ~MessageBoxes() = default;
    // A modal message box with a single OK button.
    virtual void Show(QWidget* parent, const QString& text, const QString& caption, Icon icon) = 0;
};

class FolderBrowser {
  public:
    virtual ~FolderBrowser() = default;
    // A folder chooser with the title above it, nothing preselected, folders only;
    // empty when the user cancels.
    virtual std::optional<QString> BrowseForFolder(QWidget* parent, const QString& title) = 0;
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
    bool Execute(QWidget* parent);
    // Takes a file as if the user had chosen it in the dialog.
    void Select(const std::string& path);

  private:
    FileChooser& chooser_;
    bool save_;
    std::string initialDir_;
    std::string fileName_;
    QString nameFilter_ = kMeshNameFilters[0];
};

// Applies the mesh dialogs' settings to a Qt file dialog.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// The Qt implementations of the three services.
class QtFileChooser : public FileChooser {
  public:
    std::optional<FileDialogAnswer> Choose(QWidget* parent, const FileDialogRequest& request) override;
};

class QtMessageBoxes : public MessageBoxes {
  public:
    void Show(QWidget* parent, const QString& text, const QString& caption, Icon icon) override;
};

class QtFolderBrowser : public FolderBrowser {
  public:
    std::optional<QString> BrowseForFolder(QWidget* parent, const QString& title) override;
};

}  // namespace velmora
