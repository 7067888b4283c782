/*
 * Puts the program's questions to the user as Qt dialogs: choosing a mesh file, showing a message,
 * asking about unsaved work and choosing a folder. Every call builds its dialog on the stack, runs
 * it modally over the parent's window and turns the outcome into a toolkit-neutral answer; a
 * dismissed file or folder dialog gives an empty optional. Text passes between the program's byte
 * strings and QString through the helpers of QtText. No state is kept from one call to the next.
 */
#include "ui/qt/QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "ui/qt/QtControls.h"
#include "ui/qt/QtText.h"

namespace velmora {

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt asks before overwriting unless this option is on. It is on for opening, where picking an
    // existing file is the point, and off for saving.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.save);
    dialog.setDefaultSuffix(kMeshDefaultSuffix);
    dialog.setNameFilters({kMeshNameFilters[0], kMeshNameFilters[1]});
    dialog.selectNameFilter(PathToQString(request.nameFilter));
    dialog.setSizeGripEnabled(true);
    if (!request.initialDir.empty()) dialog.setDirectory(PathToQString(request.initialDir));
    if (!request.fileName.empty()) {
        const QFileInfo last(PathToQString(request.fileName));
        // Set after initialDir, so the last file's folder wins over it, provided the folder still
        // exists.
        if (last.dir().exists()) dialog.setDirectory(last.dir());
        dialog.selectFile(last.fileName());
    }
}

std::optional<FileDialogAnswer> QtFileChooser::Choose(TForm* parent, const FileDialogRequest& request) {
    QFileDialog dialog(QtWindowOf(parent));
    ConfigureFileDialog(dialog, request);
    // A refusal is shown over the dialog, and the same dialog object runs again, so the folder and
    // filter the user had are still there.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString file = dialog.selectedFiles().constFirst();
        const QFileInfo info(file);
        QString refusal;
        // Tested before the read-only case: a file in a missing folder does not exist and would
        // pass that test.
        if (!info.dir().exists()) {
            refusal = info.absolutePath() + "\nPath does not exist.\nCheck the path and try again.";
        } else if (request.save && info.exists() && !info.isWritable()) {
            refusal = file + "\nThis file is set to read-only.\nTry again with a different file name.";
        }
        if (refusal.isEmpty()) {
            return FileDialogAnswer{PathFromQString(file), PathFromQString(dialog.selectedNameFilter())};
        }
        QMessageBox::warning(&dialog, dialog.windowTitle(), refusal);
    }
}

void QtMessageBoxes::Show(TForm* parent, const std::string& text, const std::string& caption, Icon icon,
                          TTextKind kind) {
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    ToQString(caption, kind), ToQString(text, kind), QMessageBox::Ok, QtWindowOf(parent));
    // The caption is often a path: the box is made wide enough for the title bar to
    // show it whole, and where the screen is too narrow for that, the path is in the box too.
    const int wanted =
        box.fontMetrics().horizontalAdvance(box.windowTitle()) + 4 * box.fontMetrics().height();
    const QScreen* screen = box.screen();
    // At most nine tenths of the usable width: a screen 1920 wide allows 1728.
    const int room = screen != nullptr ? screen->availableGeometry().width() * 9 / 10 : wanted;
    // The message box lays itself out in a grid. A spacer of fixed width in a new last row,
    // spanning every column, forces the box to that width. With another layout the cast gives null
    // and the box keeps its usual size.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(std::min(wanted, room), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (wanted > room) box.setInformativeText(box.windowTitle());
    box.exec();
}

MessageBoxes::Answer QtMessageBoxes::AskToSave(TForm* parent, const std::string& text,
                                               const std::string& caption) {
    QMessageBox box(QMessageBox::Question, PathToQString(caption), PathToQString(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QtWindowOf(parent));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return Answer::Save;
        case QMessageBox::Discard:
            return Answer::Discard;
        // Esc and the title bar's close button arrive here through the escape button, so
        // dismissing the question discards nothing.
        default:
            return Answer::Cancel;
    }
}

std::optional<std::string> QtFolderBrowser::BrowseForFolder(TForm* parent, const std::string& title) {
    // No start folder: the chooser opens on the home folder with nothing selected.
    const QString caption = PathToQString(title);
    QFileDialog dialog(QtWindowOf(parent), caption, QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::LookIn, caption);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Qt reports paths with forward slashes; the caller gets the platform's separators.
    return PathFromQString(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

}  // namespace velmora
