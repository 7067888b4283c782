#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/ImageCodec.h"
#include "platform/FileServices.h"
#include "support/MemoryRegistry.h"
#include "ui/AppServices.h"
#include "ui/Form1.h"
#include "ui/Form2.h"
#include "ui/Form3.h"
#include "ui/RowIcons.h"
#include "ui/controls/Dialogs.h"
#include "ui/qt/Picture.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtText.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace velmora {

// The Qt widgets behind the windows and controls, as the window tests drive them.
inline QWidget* Q(TForm1& form) {
    return QtWindowOf(&form.Window());
}
inline QDialog* Q(TForm2& form) {
    return dynamic_cast<QDialog*>(QtWindowOf(&form.Window()));
}
inline QDialog* Q(TForm3& form) {
    return dynamic_cast<QDialog*>(QtWindowOf(&form.Window()));
}
inline QPushButton* Q(TButton* control) {
    return dynamic_cast<QPushButton*>(control);
}
inline QCheckBox* Q(TCheckBox* control) {
    return dynamic_cast<QCheckBox*>(control);
}
inline QLabel* Q(TLabel* control) {
    return dynamic_cast<QLabel*>(control);
}
inline QLineEdit* Q(TEdit* control) {
    return dynamic_cast<QLineEdit*>(control);
}
inline QPlainTextEdit* Q(TMemo* control) {
    return dynamic_cast<QPlainTextEdit*>(control);
}
inline QTreeWidget* Q(TListView* control) {
    return dynamic_cast<QTreeWidget*>(control);
}
inline QtImage* Q(TImage* control) {
    return dynamic_cast<QtImage*>(control);
}
inline QtPanel* Q(TPanel* control) {
    return dynamic_cast<QtPanel*>(control);
}
inline QtScrollBox* Q(TScrollBox* control) {
    return dynamic_cast<QtScrollBox*>(control);
}
inline QtSplitter* Q(TSplitter* control) {
    return dynamic_cast<QtSplitter*>(control);
}
inline const QtImageList& Q(const TImageList& images) {
    return dynamic_cast<const QtImageList&>(images);
}

// The picture of a row icon.
inline QImage RowIconImage(TTextureState state) {
    return SmallIconImage(RowIcon(state));
}

}  // namespace velmora

namespace velmora::test {

// Answers file dialogs from a script and keeps what each was asked, its paths as
// the dialog would show them.
class ScriptedFileChooser : public FileChooser {
  public:
    struct Asked {
        bool save = false;
        QString initialDir;
        QString fileName;
        QString nameFilter;
    };
    std::deque<std::optional<FileDialogAnswer>> answers;
    std::vector<Asked> requests;

    void Choose(const QString& file) { answers.push_back(FileDialogAnswer{PathFromQString(file), {}}); }
    void Cancel() { answers.push_back(std::nullopt); }

    std::optional<FileDialogAnswer> Choose(TForm*, const FileDialogRequest& request) override {
        requests.push_back({request.save, PathToQString(request.initialDir), PathToQString(request.fileName),
                            PathToQString(request.nameFilter)});
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Keeps each message box's text and caption as the box would show them.
class RecordedMessageBoxes : public MessageBoxes {
  public:
    struct Shown {
        QString text;
        QString caption;
        Icon icon;
    };
    std::vector<Shown> shown;
    void Show(TForm*, const std::string& text, const std::string& caption, Icon icon,
              TTextKind kind) override {
        shown.push_back({ToQString(text, kind), ToQString(caption, kind), icon});
    }

    // The save questions asked, and the answers to give them in turn; a question
    // with no answer left is cancelled.
    struct Asked {
        QString text;
        QString caption;
    };
    std::vector<Asked> asked;
    std::deque<Answer> answers;
    Answer AskToSave(TForm*, const std::string& text, const std::string& caption) override {
        asked.push_back({PathToQString(text), PathToQString(caption)});
        if (answers.empty()) return Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class ScriptedFolderBrowser : public FolderBrowser {
  public:
    std::deque<std::optional<QString>> answers;
    std::vector<QString> titles;
    std::optional<std::string> BrowseForFolder(TForm*, const std::string& title) override {
        titles.push_back(PathToQString(title));
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        if (!answer) return std::nullopt;
        return PathFromQString(*answer);
    }
};

// An image library that answers from a script and keeps what it was asked.
class ScriptedCodec : public ImageCodec {
  public:
    bool loadResult = false;
    bool saveResult = false;
    std::vector<std::string> loaded;
    std::vector<std::string> saved;
    bool LoadImage(const std::string& path) override {
        loaded.push_back(path);
        return loadResult;
    }
    bool SaveImage(const std::string& path) override {
        saved.push_back(path);
        return saveResult;
    }
};

// Every service the windows need, scripted; the game's data folder and the
// system's temporary folder are plain fields.
struct FakeServices {
    ScriptedFileChooser files;
    RecordedMessageBoxes messages;
    ScriptedFolderBrowser folders;
    MemoryRegistry registry;
    std::function<std::string()> gameDataDir = [] { return std::string("C:\\Games\\Morrowind\\Data Files"); };
    std::string systemTemp = "/tmp/";
    int imageLibraryInits = 0;
    ScriptedCodec codec;
    GameDataSources gameData;
    QtToolkit toolkit;

    AppServices services{files,
                         messages,
                         folders,
                         registry,
                         [this] { return gameDataDir(); },
                         [this] { return systemTemp; },
                         [this] { ++imageLibraryInits; },
                         codec,
                         SystemFileServices(),
                         [this] { return gameData; },
                         toolkit};
};

}  // namespace velmora::test
