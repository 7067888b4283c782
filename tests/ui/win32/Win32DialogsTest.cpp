// The system's own dialogs end to end: the main window's open and save dialogs and
// its message boxes are the real ones, answered by a timer inside their modal loop
// as a user answers them; the rest of the services are the tests' own.
#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
// clang-format on

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MeshImage.h"
#include "support/KnownRecords.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/shared/UiDriver.h"
#include "ui/shared/Win32UiDriver.h"
#include "ui/win32/Win32Toolkit.h"

namespace velmora::test {
namespace {

const char* const DeckMesh = "rfuzzo-tes3-mods__Flin_meshes_rf_flin_deck_20.nif";
// The static control of a message box that holds its text.
constexpr int kMessageTextId = 0xFFFF;

// What a message box of the system showed while it was open.
struct SeenBox {
    std::string caption;
    std::string text;
    bool ownedByMainWindow = false;
    bool mainWindowTookInput = true;
};

class Win32DialogsTest : public ::testing::Test {
  protected:
    UiDriver& ui = Driver();
    TempDir dir;
    SharedServices fake;
    std::unique_ptr<FileChooser> chooser = MakeWin32FileChooser();
    std::unique_ptr<MessageBoxes> boxes = MakeWin32MessageBoxes();
    AppServices services{*chooser,
                         *boxes,
                         fake.folders,
                         fake.registry,
                         [this] { return fake.gameDataDir; },
                         [this] { return fake.systemTemp; },
                         [] {},
                         fake.codec,
                         SystemFileServices(),
                         [this] { return fake.gameData; },
                         ui.Toolkit()};
    std::unique_ptr<ApplicationWindows> windows;
    std::filesystem::path startFolder = std::filesystem::current_path();
    std::vector<SeenBox> seen;

    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "Morrowind" / "Data Files" / "Meshes");
        fake.gameDataDir = (dir.Path() / "Morrowind" / "Data Files").string();
        std::filesystem::copy_file(DataFile(DeckMesh), dir.Path() / "deck.nif");
        windows = std::make_unique<ApplicationWindows>(services);
        ui.Show(Form1().Window());
    }
    void TearDown() override {
        windows.reset();
        ui.Settle();
        std::filesystem::current_path(startFolder);
    }
    TForm1& Form1() { return windows->Form1; }

    static bool IsMessageBox(HWND dialog) { return GetDlgItem(dialog, kMessageTextId) != nullptr; }
    static HWND FileNameBox(HWND dialog) {
        HWND found = nullptr;
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM data) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(child, name, 16);
                if (lstrcmpiW(name, L"Edit") != 0 || !IsWindowVisible(child)) return TRUE;
                *reinterpret_cast<HWND*>(data) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // Answers the next dialog box of the system that `wanted` accepts, from inside
    // its modal loop, once it is up (looked for every 20 ms, for half a minute on a busy machine).
    void Answer(std::function<bool(HWND)> wanted, std::function<void(HWND)> answer, int tries = 1500) {
        ui.WhileModal([this, wanted, answer, tries] {
            for (HWND dialog : ThreadWindows(L"#32770")) {
                if (IsWindowVisible(dialog) && wanted(dialog)) {
                    answer(dialog);
                    return;
                }
            }
            if (tries > 0) {
                Answer(wanted, answer, tries - 1);
            } else {
                ADD_FAILURE() << "no dialog of the system came up";
            }
        });
    }
    // The file dialog: the path typed into its name box, then its OK button; `then` once it is answered.
    void AnswerFileDialog(const std::string& path, std::function<void()> then = {}) {
        Answer([](HWND dialog) { return !IsMessageBox(dialog) && FileNameBox(dialog) != nullptr; },
               [path, then](HWND dialog) {
                   const std::wstring wide = AnsiToWide(path);
                   SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
                   PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
                   if (then) then();
               });
    }
    // A message box: what it shows is kept, then OK.
    void AnswerMessageBox() {
        Answer(IsMessageBox, [this](HWND box) {
            HWND main = HandleOf(&Form1().Window());
            seen.push_back({WideToAnsi(WindowText(box)),
                            WideToAnsi(WindowText(GetDlgItem(box, kMessageTextId))),
                            GetWindow(box, GW_OWNER) == main, IsWindowEnabled(main) != FALSE});
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        });
    }
};

TEST_F(Win32DialogsTest, TheSystemsOpenAndSaveDialogsLoadAndSaveTheMesh) {
    const std::string mesh = (dir.Path() / "deck.nif").string();
    AnswerFileDialog(mesh);
    ui.Click(Form1().Button1);
    ASSERT_EQ(ui.Rows(Form1().ListView1), static_cast<int>(KnownRecordsOf(DeckMesh).size()));
    EXPECT_TRUE(std::filesystem::equivalent(Form1().OpenDialog1().FileName(), mesh));

    // A name of another length: the refusal is a message box of the system over the main window.
    ui.SelectRow(Form1().ListView1, 0);
    ui.Type(Form1().Edit1, "short");
    AnswerMessageBox();
    ui.Click(Form1().Button2);
    ASSERT_EQ(seen.size(), 1u);
    // The fixed line first, the texture and the way out below it.
    EXPECT_EQ(seen[0].text.substr(0, seen[0].text.find('\n')), "Bad name length in textures list!");
    EXPECT_NE(seen[0].text.find("tick Allow names of another length in Options"), std::string::npos);
    EXPECT_EQ(seen[0].caption, "Error");
    EXPECT_TRUE(seen[0].ownedByMainWindow);
    EXPECT_FALSE(seen[0].mainWindowTookInput);
    EXPECT_TRUE(IsWindowEnabled(HandleOf(&Form1().Window())));

    std::string newName(Form1().Textures()[0].OrigName);
    char& changed = newName[newName.size() - 5];
    changed = changed == 'x' ? 'y' : 'x';
    ui.Type(Form1().Edit1, newName);
    const std::string target = (dir.Path() / "saved.nif").string();
    // The save dialog, then the box that says the texture was not found.
    AnswerFileDialog(target, [this] { AnswerMessageBox(); });
    ui.Click(Form1().Button2);

    const auto original = ReadBytes(DataFile(DeckMesh));
    const auto saved = ReadBytes(target);
    ASSERT_EQ(saved.size(), original.size());
    const auto nameStart = static_cast<std::size_t>(Form1().Textures()[0].RecordOffset + NameOffset);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const bool inName = i >= nameStart && i < nameStart + newName.size();
        ASSERT_EQ(saved[i], inName ? static_cast<unsigned char>(newName[i - nameStart]) : original[i]) << i;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "saved.LOG"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Copy failed, file not copied!\nthe folder Textures\\rf does not exist");
}

TEST_F(Win32DialogsTest, ACancelledOpenDialogChangesNothing) {
    const std::string mesh = (dir.Path() / "deck.nif").string();
    AnswerFileDialog(mesh);
    ui.Click(Form1().Button1);
    ASSERT_GT(ui.Rows(Form1().ListView1), 0);
    const int rows = ui.Rows(Form1().ListView1);
    const std::string caption = ui.Caption(Form1().Window());
    bool offered = false;
    Answer([](HWND dialog) { return !IsMessageBox(dialog); },
           [&offered](HWND dialog) {
               // The file chosen last is offered again.
               offered = WideToAnsi(WindowText(FileNameBox(dialog))).find("deck.nif") != std::string::npos;
               PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
           });
    ui.Click(Form1().Button1);
    EXPECT_TRUE(offered);
    EXPECT_EQ(ui.Rows(Form1().ListView1), rows);
    EXPECT_EQ(ui.Caption(Form1().Window()), caption);
    EXPECT_TRUE(std::filesystem::equivalent(Form1().OpenDialog1().FileName(), mesh));
}

}  // namespace
}  // namespace velmora::test
