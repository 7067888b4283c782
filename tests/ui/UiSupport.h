#pragma once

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
#include "ui/Dialogs.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace velmora::test {

// Answers file dialogs from a script and keeps what each was asked.
class ScriptedFileChooser : public FileChooser {
  public:
    std::deque<std::optional<FileDialogAnswer>> answers;
    std::vector<FileDialogRequest> requests;

    void Choose(const QString& file) { answers.push_back(FileDialogAnswer{file, {}}); }
    void Cancel() { answers.push_back(std::nullopt); }

    std::optional<FileDialogAnswer> Choose(QWidget*, const FileDialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class RecordedMessageBoxes : public MessageBoxes {
  public:
    struct Shown {
        QString text;
        QString caption;
        Icon icon;
    };
    std::vector<Shown> shown;
    void Show(QWidget*, const QString& text, const QString& caption, Icon icon) override {
        shown.push_back({text, caption, icon});
    }
};

class ScriptedFolderBrowser : public FolderBrowser {
  public:
    std::deque<std::optional<QString>> answers;
    std::vector<QString> titles;
    std::optional<QString> BrowseForFolder(QWidget*, const QString& title) override {
        titles.push_back(title);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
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

    AppServices services{files,
                         messages,
                         folders,
                         registry,
                         [this] { return gameDataDir(); },
                         [this] { return systemTemp; },
                         [this] { ++imageLibraryInits; },
                         codec,
                         SystemFileServices(),
                         [this] { return gameData; }};
};

}  // namespace velmora::test
