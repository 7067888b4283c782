#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/ImageCodec.h"
#include "platform/FileServices.h"
#include "support/MemoryRegistry.h"
#include "ui/AppServices.h"
#include "ui/controls/Controls.h"
#include "ui/controls/Dialogs.h"

// The window tests that hold for every toolkit are written once, against this
// driver: it works the controls as a user does and reads back what they show,
// through the toolkit's own means (Qt's test events and widgets; on Windows the
// controls' window messages). Texts go in and come out as the program's
// single-byte strings, names in the game's code page.
namespace velmora::test {

// Pixels as they are on the screen: 0xRRGGBB, rows from the top.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const {
        return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
    }
};

class UiDriver {
  public:
    virtual ~UiDriver() = default;

    // The toolkit whose controls this driver works.
    virtual TToolkit& Toolkit() = 0;
    // Delivers what the toolkit has queued (changes of selection, painting).
    virtual void Settle() = 0;

    // Shows a window (not modal) and brings it to the front.
    virtual void Show(TForm& form) = 0;
    virtual bool Shown(TForm& form) = 0;
    virtual std::string Caption(TForm& form) = 0;

    // A click of the mouse; a disabled control takes none, a hidden one is a fault of the test.
    virtual void Click(TButton* button) = 0;
    virtual void Click(TCheckBox* box) = 0;
    virtual bool Checked(TCheckBox* box) = 0;
    // Replaces the box's whole text as typing does; a read-only box keeps its text.
    virtual void Type(TEdit* box, const std::string& text) = 0;
    virtual std::string Text(TEdit* box) = 0;
    virtual bool ReadOnly(TEdit* box) = 0;
    virtual std::string Caption(TLabel* label) = 0;
    // Whether the label is as wide as its caption needs in its font.
    virtual bool ShowsWholeCaption(TLabel* label) = 0;
    virtual std::string Text(TMemo* memo) = 0;
    // The tooltip the control shows; empty for none.
    virtual std::string Hint(TControl* control) = 0;
    // Enabled and able to take input: false too inside a disabled panel.
    virtual bool Enabled(TControl* control) = 0;
    virtual bool Visible(TControl* control) = 0;

    virtual int Rows(TListView* list) = 0;
    virtual std::string RowText(TListView* list, int row, int column) = 0;
    // The index in the list's image list of the row's small icon.
    virtual int RowIcon(TListView* list, int row) = 0;
    virtual std::int64_t RowData(TListView* list, int row) = 0;
    // Selects the row as the user does (kNoSelection: none).
    virtual void SelectRow(TListView* list, int row) = 0;
    virtual int SelectedRow(TListView* list) = 0;

    // The control that Tab moves the focus to from `from`, of those in `among`;
    // nullptr when it goes to none of them.
    virtual TControl* NextByTab(TForm& form, TControl* from, std::span<TControl* const> among) = 0;
    // Esc pressed in the control; it takes effect when the event loop runs next.
    virtual void PressEscape(TControl* control) = 0;

    // The picture as the screen shows it, painted anew.
    virtual ScreenPixels Picture(TImage* image) = 0;

    // Runs `act` once a modal loop runs, as the user acts in a modal window.
    virtual void WhileModal(std::function<void()> act) = 0;
};

// The driver of the toolkit this test program is built with.
UiDriver& Driver();

// Answers file dialogs from a script and keeps what each was asked.
class ScriptedFiles : public FileChooser {
  public:
    std::deque<std::optional<FileDialogAnswer>> answers;
    std::vector<FileDialogRequest> requests;

    void Answer(const std::string& path) { answers.push_back(FileDialogAnswer{path, kMeshNameFilters[0]}); }
    void Cancel() { answers.push_back(std::nullopt); }
    std::optional<FileDialogAnswer> Choose(TForm*, const FileDialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Keeps every message box that was shown.
class MessageLog : public MessageBoxes {
  public:
    struct Shown {
        std::string text;
        std::string caption;
        Icon icon;
    };
    std::vector<Shown> shown;
    void Show(TForm*, const std::string& text, const std::string& caption, Icon icon, TTextKind) override {
        shown.push_back({text, caption, icon});
    }
    // A question is kept like a box and answered as by a user who has no use for the renames.
    Answer AskToSave(TForm*, const std::string& text, const std::string& caption) override {
        shown.push_back({text, caption, Icon::Warning});
        return Answer::Discard;
    }
};

class ScriptedFolders : public FolderBrowser {
  public:
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> titles;
    std::optional<std::string> BrowseForFolder(TForm*, const std::string& title) override {
        titles.push_back(title);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// An image library that reads and writes nothing.
class RefusingCodec : public ImageCodec {
  public:
    std::vector<std::string> loaded;
    bool LoadImage(const std::string& path) override {
        loaded.push_back(path);
        return false;
    }
    bool SaveImage(const std::string&) override { return false; }
};

// The windows' services: scripted dialogs, a registry in memory, the real files,
// and the toolkit of the driver.
struct SharedServices {
    ScriptedFiles files;
    MessageLog messages;
    ScriptedFolders folders;
    MemoryRegistry registry;
    std::string gameDataDir = "C:\\Games\\Morrowind\\Data Files";
    std::string systemTemp = "C:\\Temp\\";
    RefusingCodec codec;
    GameDataSources gameData;

    AppServices services{files,
                         messages,
                         folders,
                         registry,
                         [this] { return gameDataDir; },
                         [this] { return systemTemp; },
                         [] {},
                         codec,
                         SystemFileServices(),
                         [this] { return gameData; },
                         Driver().Toolkit()};
};

}  // namespace velmora::test
