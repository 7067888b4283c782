// Renders the three windows to PNG files without a display, to check their layout:
//   QT_QPA_PLATFORM=offscreen velmora-shots <folder> [mesh [--fit]]
// With a mesh, the main window shows it loaded, its first row renamed and its
// second row selected; with --fit, the preview's "Fit to pane" ticked.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstdio>
#include <optional>

#include "files/devil/DevilCodec.h"
#include "platform/FileServices.h"
#include "ui/Application.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtText.h"

namespace {

using namespace velmora;

// Every open, query and read fails, so code given this registry finds no stored value whatever the
// machine holds, and writes are refused as well.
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

// Answers each request at once with the path given at construction, without looking at the request
// or opening a dialog.
class GivenFile : public FileChooser {
  public:
    explicit GivenFile(std::string file) : file_(std::move(file)) {}
    std::optional<FileDialogAnswer> Choose(TForm*, const FileDialogRequest&) override {
        return FileDialogAnswer{file_, {}};
    }

  private:
    std::string file_;
};

// Writes to standard error instead of opening a box, since a modal box would wait for a click that
// nobody can give in a run without a display.
class PrintedMessages : public MessageBoxes {
  public:
    void Show(TForm*, const std::string& text, const std::string& caption, Icon, TTextKind) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    // The shots change no names, so nothing is ever asked; were it asked, nothing is lost.
    Answer AskToSave(TForm*, const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "%s: %s (cancelled)\n", caption.c_str(), text.c_str());
        return Answer::Cancel;
    }
};

class NoFolders : public FolderBrowser {
  public:
    std::optional<std::string> BrowseForFolder(TForm*, const std::string&) override { return std::nullopt; }
};

// The window is shown and its pending events are run first, so that layout and painting have
// happened when grab() renders the widget. The grab draws the widget itself rather than reading
// the screen, which is why no display is needed. The suffix of the name picks the image format.
bool Save(TForm& form, const QString& folder, const char* name) {
    QWidget& window = *QtWindowOf(&form);
    form.Show();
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
    // The path is made absolute against the current folder: "a.nif" given in /work becomes
    // /work/a.nif. Without a mesh the chooser holds an empty string.
    GivenFile chooser(arguments.size() > 2 ? PathFromQString(QFileInfo(arguments[2]).absoluteFilePath())
                                           : std::string());
    QtToolkit toolkit;
    PrintedMessages messages;
    NoFolders folders;
    DevilCodec codec;
    // Filled by position, so the order must follow the members of AppServices. The services are
    // held by reference and therefore declared before this. The last member, previewCodecs, is
    // left out: ApplicationWindows then makes no background preview, and textures are read on this
    // thread before the windows are grabbed.
    AppServices services{chooser, messages, folders, registry,
                         [] { return std::string("C:\\Games\\Morrowind\\Data Files"); },
                         [] { return QDir::tempPath().toStdString() + "/"; }, [&codec] { codec.Init(); },
                         codec, SystemFileServices(),
                         // The user's openmw.cfg (this tool's registry holds no game key).
                         [&registry] { return ReadInstalledGameSources(registry); }, toolkit};
    ApplicationWindows windows(services);
    TForm1& form1 = windows.Form1;
    form1.Window().Show();
    if (arguments.size() > 2) {
        form1.Button1Click();
        auto* list = dynamic_cast<QTreeWidget*>(form1.ListView1);
        auto* edit = dynamic_cast<QLineEdit*>(form1.Edit1);
        // With no rows both selections are skipped, and the windows are still written.
        if (list->topLevelItemCount() > 0) {
            list->setCurrentItem(list->topLevelItem(0));
            QString name = edit->text();
            // Flips the case of the first letter, so "wall.dds" becomes "Wall.dds"; a name that
            // starts with a digit stays as it is.
            if (!name.isEmpty()) name[0] = name[0].isUpper() ? name[0].toLower() : name[0].toUpper();
            edit->setText(name);
        }
        if (list->topLevelItemCount() > 1) {
            list->setCurrentItem(list->topLevelItem(1));
        }
        // Looked at only as the argument right after the mesh. click() sends the signals of a
        // user's click, which setChecked() would not all send.
        if (arguments.size() > 3 && arguments[3] == "--fit")
            dynamic_cast<QCheckBox*>(form1.CheckBox1)->click();
        edit->setFocus();
    }
    // Stops at the first picture that cannot be written; the later windows are then not rendered
    // and the exit code is 1.
    const bool saved = Save(form1.Window(), folder, "form1.png") &&
                       Save(windows.Form2.Window(), folder, "form2.png") &&
                       Save(windows.Form3.Window(), folder, "form3.png");
    return saved ? 0 : 1;
}
