#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/MeshImage.h"
#include "core/TextureList.h"
#include "files/GameData.h"
#include "settings/WindowState.h"
#include "ui/AppServices.h"
#include "ui/controls/Controls.h"
#include "ui/controls/Dialogs.h"

namespace velmora {

// The main window: the mesh image, the texture list shown in ListView1, the name
// box, the preview pane and the two file dialogs.
class TForm1 {
  public:
    // The most characters the name box holds (the platform's usual limit of an
    // edit box); a longer name shows there only as the list shows it.
    static constexpr int kNameBoxLength = 32767;

    // Runs FormCreate; an error there is reported and the window is made all the same.
    explicit TForm1(AppServices& services);

    TForm& Window() const { return *window_; }

    // The windows shown by "Options" and "?".
    void SetOptionsWindow(TForm* form2) { form2_ = form2; }
    void SetReadmeWindow(TForm* form3) { form3_ = form3; }
    // What the selection refresh does after the name box: the preview.
    void SetPreviewRefresh(std::function<void()> refresh) { previewRefresh_ = std::move(refresh); }
    // What "Save as..." does.
    void SetSaveWorkflow(std::function<void()> save) { saveWorkflow_ = std::move(save); }
    // What a load does first, before the new mesh is read: the preview forgets what it reads.
    void SetLoadStarting(std::function<void()> starting) { loadStarting_ = std::move(starting); }

    TMeshImage& MeshImage() { return meshImage_; }
    const TextureList& Textures() const { return textureList_; }
    const std::string& GameDataDir() const { return gameDataDir_; }
    TFileDialog& OpenDialog1() { return openDialog1_; }
    TFileDialog& SaveDialog1() { return saveDialog1_; }
    // The three row icons in the order of TTextureState.
    const TImageList& ImageList1() const { return *imageList1_; }

    using TItemChange = TListView::TItemChange;

    void FormCreate();
    void Button1Click();
    // Loads a mesh named on the program's command line as "Load from..." loads the
    // file chosen in its dialog; a failure goes to the error report.
    void OpenMesh(const std::string& path);
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ListView1Change(TItemChange change);
    void ListBox1Click();
    void Edit1Change();
    void CheckBox1Click();

    TSplitter* Splitter1;
    TPanel* Panel1;
    TPanel* Panel2;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;
    TButton* Button4;
    TListView* ListView1;
    TPanel* Panel3;
    TLabel* Label2;
    TLabel* Label3;
    TEdit* Edit1;
    TScrollBox* ScrollBox1;
    TLabel* Label1;
    TImage* Image1;
    // The preview's "Fit to pane" toggle, at the right end of the status line.
    TCheckBox* CheckBox1;

    // Whether a name of the list differs from the mesh as it was last loaded or saved.
    bool HasUnsavedRenames() const;
    // A save wrote the mesh with the names the list shows now.
    void SaveDone();
    // Asked before the window closes: unsaved renames are saved, discarded or keep it open.
    bool FormCloseQuery();
    // Files dropped on the window: one mesh is loaded as "Load from..." loads it.
    void FormDropFiles(const std::vector<std::string>& files);
    // The menu of meshes opened lately, on "Load from..."'s right click.
    std::vector<TMenuItem> RecentMenu();
    const WindowState& StoredState() const { return state_; }
    // The window's place, the splitter, the dialogs' folders and the recent meshes,
    // as read at start, and as they are now into the registry.
    void RestoreWindowState();
    void StoreWindowState();
    // The list's column beyond the name and the original name: whether and where
    // the game finds each row's original texture.
    static constexpr int kOriginalColumn = 2;
    // Whether a rename reaches every record of the selected row's name (Options).
    void SetRenameTogether(std::function<bool()> together) { renameTogether_ = std::move(together); }
    // Where the game finds a texture by the name found in the mesh; without it the
    // original column stays empty.
    void SetTextureLocator(std::function<TextureLocation(const std::string&)> locate) {
        locate_ = std::move(locate);
    }
    // Looks up every row's original anew: its column and its tooltip.
    void RefreshOriginals();
    // A row's original column and tooltip for where the game finds its original.
    void ShowOriginal(int row, const TextureLocation& found);
    // The status line's note for a name that several records share; empty for one record.
    std::string SharedNameNote() const;

  private:
    template <class Handler>
    void Guarded(Handler&& handler);
    void CreateControls();
    // Makes the list's selected entry the list view's selected row.
    void TakeSelection();
    // "Load from..." after the open dialog's choice.
    void LoadChosenMesh();

    AppServices& services_;
    std::unique_ptr<TForm> window_;
    TMeshImage meshImage_;
    std::string gameDataDir_;
    TextureList textureList_;
    TFileDialog openDialog1_;
    std::unique_ptr<TImageList> imageList1_;
    TFileDialog saveDialog1_;
    TForm* form2_ = nullptr;
    TForm* form3_ = nullptr;
    std::function<void()> previewRefresh_;
    std::function<void()> saveWorkflow_;
    std::function<void()> loadStarting_;
    // The name box shows a name too long for it, read-only, as the list shows it.
    bool nameBoxStandIn_ = false;

    // Asks what becomes of unsaved renames; false when they are to stay (Cancel,
    // or a save that was cancelled or failed).
    bool AskToSaveRenames();
    // "Save as..." only while a mesh is loaded.
    void UpdateCommands();
    void AddShortcuts();
    // The names as the mesh was last loaded or saved, in list order.
    std::vector<std::string> savedNames_;
    WindowState state_;
    // The last load read its mesh; a failed one leaves nothing to save.
    bool meshLoaded_ = false;
    std::function<bool()> renameTogether_;
    std::function<TextureLocation(const std::string&)> locate_;
    // Adds the note of a name several records share to the status line as the preview left it.
    void ShowSharedNameNote();
    void ShowOriginal(int row, const TextureLocation& found, std::size_t records);
};

// The window's place moved and shrunk as little as needed to lie wholly in one of
// the work areas (the one it overlaps most); unchanged where there are none.
TRect KeepOnScreen(const TRect& window, const std::vector<TRect>& workAreas);

}  // namespace velmora
