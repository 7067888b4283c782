#pragma once

#include "ui/controls/Dialogs.h"

class QFileDialog;

namespace velmora {

// Applies the mesh dialogs' settings to a Qt file dialog.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// The Qt implementations of the three services.
class QtFileChooser : public FileChooser {
  public:
    std::optional<FileDialogAnswer> Choose(TForm* parent, const FileDialogRequest& request) override;
};

class QtMessageBoxes : public MessageBoxes {
  public:
    void Show(TForm* parent, const std::string& text, const std::string& caption, Icon icon,
              TTextKind kind) override;
    Answer AskToSave(TForm* parent, const std::string& text, const std::string& caption) override;
};

class QtFolderBrowser : public FolderBrowser {
  public:
    std::optional<std::string> BrowseForFolder(TForm* parent, const std::string& title) override;
};

}  // namespace velmora
