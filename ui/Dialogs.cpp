/*
 * Runs the file, folder and message dialogs on Qt and remembers the last file and filter between
 * showings. TFileDialog turns its state into a request, hands it to the chooser and takes over the
 * answer. The Qt chooser configures a dialog from that request and shows it until the choice is
 * acceptable or the user cancels.
 */
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/NativePath.h"
#include "ui/Text.h"

namespace velmora {

// A cancelled dialog changes nothing: file, filter and current folder stay as they were.
bool TFileDialog::Execute(QWidget* parent) {
    FileDialogRequest request;
    request.save = save_;
    if (!initialDir_.empty()) request.initialDir = PathToQString(ToNativePath(initialDir_));
    if (!fileName_.empty()) request.fileName = PathToQString(ToNativePath(fileName_));
    request.nameFilter = nameFilter_;
    const auto answer = chooser_.Choose(parent, request);
    if (!answer) return false;
    if (!answer->nameFilter.isEmpty()) nameFilter_ = answer->nameFilter;
    Select(PathFromQString(answer->fileName));
    return true;
}

void TFileDialog::Select(const std::string& path) {
    fileName_ = path;
    // This changes the folder for the whole process, so relative paths used elsewhere resolve
    // against it from now on.
    QDir::setCurrent(QFileInfo(PathToQString(path)).absolutePath());
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.save);
    dialog.setDefaultSuffix(kMeshDefaultSuffix);
    dialog.setNameFilters({kMeshNameFilters[0], kMeshNameFilters[1]});
    // Has to follow setNameFilters, which replaces the list and its selection.
    dialog.selectNameFilter(request.nameFilter);
    dialog.setSizeGripEnabled(true);
    if (!request.initialDir.isEmpty()) dialog.setDirectory(request.initialDir);
    if (!request.fileName.isEmpty()) {
        const QFileInfo last(request.fileName);
        // Overrides the start folder set above, but only while the last file's folder still
        // exists; otherwise just the bare name is offered in the start folder.
        if (last.dir().exists()) dialog.setDirectory(last.dir());
        dialog.selectFile(last.fileName());
    }
}

std::optional<FileDialogAnswer> QtFileChooser::Choose(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent);
    ConfigureFileDialog(dialog, request);
    // The same dialog is shown again after a refusal, so the user can correct the choice instead
    // of starting over.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString file = dialog.selectedFiles().constFirst();
        const QFileInfo info(file);
        QString refusal;
        if (!info.dir().exists()) {
            refusal = info.absolutePath() + "\nPath does not exist.\nCheck the path and try again.";
        } else if (request.save && info.exists() && !info.isWritable()) {
            refusal = file + "\nThis file is set to read-only.\nTry again with a different file name.";
        }
        if (refusal.isEmpty()) return FileDialogAnswer{file, dialog.selectedNameFilter()};
        QMessageBox::warning(&dialog, dialog.windowTitle(), refusal);
    }
}

void QtMessageBoxes::Show(QWidget* parent, const QString& text, const QString& caption, Icon icon) {
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning, caption, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> QtFolderBrowser::BrowseForFolder(QWidget* parent, const QString& title) {
    // No start folder: the chooser opens on the home folder with nothing selected.
    QFileDialog dialog(parent, title, QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::LookIn, title);
    // Accepting without a selection counts as cancelling, which also keeps constFirst below off an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Qt gives paths with forward slashes; on Windows C:/Games becomes C:\Games.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

}  // namespace velmora
