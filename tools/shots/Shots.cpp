// Renders the three windows to PNG files without a display, to check their layout:
//   QT_QPA_PLATFORM=offscreen velmora-shots <folder> [mesh]
// With a mesh, the main window shows it loaded, its first row renamed and its
// second row selected.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstdio>
#include <optional>

#include "files/devil/DevilCodec.h"
#include "platform/FileServices.h"
#include "ui/Application.h"

namespace {

using namespace velmora;

class NoRegistry : public Registry {
  public:
    bool OpenKeyReadOnly(RegistryRoot, const std::string&) override { return false; }
    bool CreateKey(RegistryRoot, const std::string&) override { return false; }
    bool QueryValue(const std::string&, std::uint32_t&, std::uint32_t&) override { return false; }
    bool ReadValue(const std::string&, std::vector<std::uint8_t>&) override { return false; }
    bool SetValue(const std::string&, std::uint32_t, const std::vector<std::uint8_t>&) override {
        return false;
    }
    void CloseKey() override {}
};

class GivenFile : public FileChooser {
  public:
    explicit GivenFile(QString file) : file_(std::move(file)) {}
    std::optional<FileDialogAnswer> Choose(QWidget*, const FileDialogRequest&) override {
        return FileDialogAnswer{file_, {}};
    }

  private:
    QString file_;
};

class PrintedMessages : public MessageBoxes {
  public:
    void Show(QWidget*, const QString& text, const QString& caption, Icon) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

class NoFolders : public FolderBrowser {
  public:
    std::optional<QString> BrowseForFolder(QWidget*, const QString&) override { return std::nullopt; }
};

bool Save(QWidget& window, const QString& folder, const char* name) {
    window.show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name);
    if (window.grab().save(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: velmora-shots <folder> [mesh]\n");
        return 2;
    }
    const QString folder = arguments[1];
    QDir().mkpath(folder);

    NoRegistry registry;
    GivenFile chooser(arguments.size() > 2 ? QFileInfo(arguments[2]).absoluteFilePath() : QString());
    PrintedMessages messages;
    NoFolders folders;
    DevilCodec codec;
    AppServices services{chooser, messages, folders, registry,
                         [] { return std::string("C:\\Games\\Morrowind\\Data Files"); },
                         [] { return QDir::tempPath().toStdString() + "/"; }, [&codec] { codec.Init(); },
                         codec, SystemFileServices(),
                         // The user's openmw.cfg (this tool's registry holds no game key).
                         [&registry] { return ReadInstalledGameSources(registry); }};
    ApplicationWindows windows(services);
    TForm1& form1 = windows.Form1;
    form1.show();
    if (arguments.size() > 2) {
        form1.Button1Click();
        if (form1.ListView1->topLevelItemCount() > 0) {
            form1.ListView1->setCurrentItem(form1.ListView1->topLevelItem(0));
            QString name = form1.Edit1->text();
            if (!name.isEmpty()) name[0] = name[0].isUpper() ? name[0].toLower() : name[0].toUpper();
            form1.Edit1->setText(name);
        }
        if (form1.ListView1->topLevelItemCount() > 1) {
            form1.ListView1->setCurrentItem(form1.ListView1->topLevelItem(1));
        }
        form1.Edit1->setFocus();
    }
    const bool saved = Save(form1, folder, "form1.png") && Save(windows.Form2, folder, "form2.png") &&
                       Save(windows.Form3, folder, "form3.png");
    return saved ? 0 : 1;
}
