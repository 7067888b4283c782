/*
 * Checks the mesh file dialogs at two levels. First a request is applied to a plain QFileDialog,
 * which is read back but never run, once for opening and once for saving. Then TFileDialog is
 * executed twice over a scripted chooser, which hands out prepared answers and records the
 * requests it got, to show what the first run passes on to the second.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>

#include "support/TempDir.h"
#include "ui/UiSupport.h"
#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtText.h"

namespace velmora {
namespace {

TEST(FileDialogTest, MeshDialogsAskWhatTheirKindNeeds) {
    struct Case {
        bool save;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        bool confirmOverwrite;
    };
    const Case cases[] = {{false, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, false},
                          {true, QFileDialog::AcceptSave, QFileDialog::AnyFile, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save ? "save" : "open");
        QFileDialog dialog;
        FileDialogRequest request;
        request.save = c.save;
        request.nameFilter = "All files (*.*)";
        ConfigureFileDialog(dialog, request);
        EXPECT_EQ(dialog.acceptMode(), c.accept);
        EXPECT_EQ(dialog.fileMode(), c.mode);
        // Qt's option is a negative one, so it is inverted: for saving it must be unset, or a file
        // would be replaced without a question.
        EXPECT_EQ(!dialog.testOption(QFileDialog::DontConfirmOverwrite), c.confirmOverwrite);
        EXPECT_EQ(dialog.defaultSuffix(), "nif");
        EXPECT_EQ(dialog.nameFilters(), (QStringList{"NetImmerse files (*.nif)", "All files (*.*)"}));
        // The request names the second filter, so a dialog left on its first one fails here.
        EXPECT_EQ(dialog.selectedNameFilter(), "All files (*.*)");
        EXPECT_TRUE(dialog.isSizeGripEnabled());
    }
}

TEST(FileDialogTest, KeepsTheLastFileAndFilterAndMakesItsFolderCurrent) {
    const QString startFolder = QDir::currentPath();
    test::TempDir folder;
    test::ScriptedFileChooser chooser;
    TFileDialog dialog(chooser, true);
    dialog.SetInitialDir("C:\\Games\\Data Files\\Meshes");
    const QString chosen = PathToQString(folder.File("out.nif"));
    chooser.answers.push_back(FileDialogAnswer{PathFromQString(chosen), "All files (*.*)"});
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName(), folder.File("out.nif"));
    EXPECT_EQ(QDir::current(), QDir(PathToQString(folder.Path().string())));
    // A cancelled run returns false but must keep the earlier file name, which its own request has
    // already offered again.
    chooser.Cancel();
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName(), folder.File("out.nif"));
    ASSERT_EQ(chooser.requests.size(), 2u);
    EXPECT_TRUE(chooser.requests[1].save);
    EXPECT_EQ(chooser.requests[1].fileName, chosen);
    EXPECT_EQ(chooser.requests[1].nameFilter, "All files (*.*)");
    EXPECT_EQ(chooser.requests[1].initialDir, chooser.requests[0].initialDir);
    // Leaves the temporary folder before its object goes out of scope, and gives later tests the
    // folder they started in.
    QDir::setCurrent(startFolder);
}

}  // namespace
}  // namespace velmora
