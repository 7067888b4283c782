/*
 * Runs the file dialog through the chooser and remembers the answer, so that the next request
 * starts from it.
 */
#include "ui/controls/Dialogs.h"

#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace velmora {

// Cancelling returns false and leaves the remembered name, folder and filter alone. An answer
// without a filter keeps the earlier one.
bool TFileDialog::Execute(TForm* parent) {
    FileDialogRequest request;
    request.save = save_;
    if (!initialDir_.empty()) request.initialDir = ToNativePath(initialDir_);
    if (!fileName_.empty()) request.fileName = ToNativePath(fileName_);
    request.nameFilter = nameFilter_;
    const auto answer = chooser_.Choose(parent, request);
    if (!answer) return false;
    if (!answer->nameFilter.empty()) nameFilter_ = answer->nameFilter;
    Select(answer->fileName);
    return true;
}

void TFileDialog::Select(const std::string& path) {
    fileName_ = path;
    SetCurrentFolderOf(path);
}

}  // namespace velmora
