// The Linux half of the Windows end-to-end run (tools/run-windows-e2e): the Qt
// program's windows, with the program's real services (registry, image worker,
// files), take the same steps as velmora.exe under Wine takes from
// velmora-e2e-driver.exe, so that what both write can be compared byte for byte:
//   QT_QPA_PLATFORM=offscreen velmora-e2e-steps <mesh> <step>...
// The steps are those of the Windows driver (see WineDriver.cpp):
//   select:N         select row N of the texture list
//   settext:NAME     put NAME into the name box at once
//   type:NAME        select the name box's text and type NAME over it, key by key
//   preview:FILE     write the picture the preview shows as a binary PPM
//   list:FILE        write each row's two texts and the name box's text, as bytes
//   save:PATH        "Save as...", the dialog answered with PATH
// Message boxes are answered at once and written to standard error as
// "box: caption | text".
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QTreeWidget>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "app/ProgramArguments.h"
#include "app/SystemServices.h"
#include "files/BackgroundPreview.h"
#include "ui/Application.h"
#include "ui/qt/Picture.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtText.h"

namespace {

using namespace velmora;

class ScriptedChooser : public FileChooser {
  public:
    std::optional<FileDialogAnswer> Choose(TForm*, const FileDialogRequest&) override {
        if (answer.empty()) return std::nullopt;
        return FileDialogAnswer{answer, {}};
    }
    std::string answer;
};

class PrintedBoxes : public MessageBoxes {
  public:
    void Show(TForm*, const std::string& text, const std::string& caption, Icon, TTextKind) override {
        std::fprintf(stderr, "box: %s | %s\n", caption.c_str(), text.c_str());
    }
    // The steps end with everything saved: a question is printed like any box, and
    // keeps the window as it is.
    Answer AskToSave(TForm*, const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "box: %s | %s\n", caption.c_str(), text.c_str());
        return Answer::Cancel;
    }
};

class NoFolders : public FolderBrowser {
  public:
    std::optional<std::string> BrowseForFolder(TForm*, const std::string&) override { return std::nullopt; }
};

// Lets the windows finish what a step started (posted tasks, the list's settling).
void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

bool WritePpm(const QImage& picture, const std::string& path) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << rgb.width() << ' ' << rgb.height() << "\n255\n";
    for (int y = 0; y < rgb.height(); ++y) {
        out.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), std::streamsize{rgb.width()} * 3);
    }
    return static_cast<bool>(out);
}

bool RunStep(ApplicationWindows& windows, ScriptedChooser& chooser, const std::string& step) {
    TForm1& form1 = windows.Form1;
    auto* list = dynamic_cast<QTreeWidget*>(form1.ListView1);
    auto* edit = dynamic_cast<QLineEdit*>(form1.Edit1);
    auto* image = dynamic_cast<QtImage*>(form1.Image1);
    const std::size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    if (verb == "select") {
        const int row = std::stoi(value);
        if (row < 0 || row >= list->topLevelItemCount()) return false;
        list->setCurrentItem(list->topLevelItem(row));
    } else if (verb == "settext") {
        edit->setText(NameToQString(value));
    } else if (verb == "type") {
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : NameToQString(value)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    } else if (verb == "preview") {
        // The texture is read off the window's thread: its picture shows once the read ends.
        for (int i = 0; i < 2000 && windows.Background() != nullptr && windows.Background()->Reading(); ++i) {
            Settle();
        }
        Settle();
        if (!image->isVisible() || image->width() == 0) return false;
        return WritePpm(image->grab().toImage(), value);
    } else if (verb == "list") {
        Settle();
        std::ofstream out(value, std::ios::binary);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            out << NameFromQString(item->text(0)) << '\t' << NameFromQString(item->text(1)) << '\n';
        }
        out << "Edit1\t" << NameFromQString(edit->text()) << '\n';
        return static_cast<bool>(out);
    } else if (verb == "save") {
        chooser.answer = value;
        form1.Button2->OnClick();
        chooser.answer.clear();
    } else {
        std::fprintf(stderr, "unknown step: %s\n", step.c_str());
        return false;
    }
    Settle();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora-e2e-steps <mesh> <step>...\n");
        return 2;
    }
    QtToolkit toolkit;
    ScriptedChooser chooser;
    PrintedBoxes boxes;
    NoFolders folders;
    PlatformUi ui{toolkit, chooser, boxes, folders};
    return WithSystemServices(ui, [&](AppServices& services) {
        ApplicationWindows windows(services);
        windows.Form1.Window().Show();
        // The mesh as the program takes it from its command line.
        windows.Form1.OpenMesh(ParseProgramArguments({argv[1]}).mesh);
        Settle();
        for (int i = 2; i < argc; ++i) {
            if (!RunStep(windows, chooser, argv[i])) {
                std::fprintf(stderr, "step failed: %s\n", argv[i]);
                return 1;
            }
        }
        return 0;
    });
}
