#include "ui/Form1.h"

#include <algorithm>
#include <map>

#include "files/GameFolders.h"
#include "platform/NativePath.h"
#include "platform/PathRules.h"
#include "ui/ErrorGuard.h"
#include "ui/RowIcons.h"
#include "ui/controls/ShownName.h"

namespace velmora {

namespace {

// Closes the list's update bracket even when the load in between fails.
class UpdateBracket {
  public:
    explicit UpdateBracket(TListView* list) : list_(list) { list_->BeginUpdate(); }
    ~UpdateBracket() { list_->EndUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

  private:
    TListView* list_;
};

int ImageIndex(TTextureState state) {
    return static_cast<int>(state);
}

// The last part of a path, after its last separator.
std::string FileNameOf(const std::string& path) {
    const std::vector<std::string> parts = SplitNameParts(path, NativePathStyle());
    return parts.empty() ? path : parts.back();
}

// The folder a file lies in, without a separator at its end (a drive's root keeps it).
std::string FolderOf(const std::string& path) {
    std::string folder = path.substr(0, path.size() - FileNameOf(path).size());
    while (folder.size() > 1 && EndsWithSeparator(folder, NativePathStyle()) &&
           !EndsWithSeparatorOrColon(folder.substr(0, folder.size() - 1), NativePathStyle())) {
        folder.pop_back();
    }
    return folder;
}

// A text shown in a menu: every "&" stays an "&".
std::string MenuText(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c;
        if (c == '&') escaped += '&';
    }
    return escaped;
}

// Sets "Save as..." as the window stands when it goes out of scope, a failed load too.
class CommandsUpdate {
  public:
    explicit CommandsUpdate(std::function<void()> update) : update_(std::move(update)) {}
    ~CommandsUpdate() { update_(); }
    CommandsUpdate(const CommandsUpdate&) = delete;
    CommandsUpdate& operator=(const CommandsUpdate&) = delete;

  private:
    std::function<void()> update_;
};

}  // namespace

TForm1::TForm1(AppServices& services)
    : services_(services),
      window_(services.toolkit.CreateForm({.Name = "Form1", .Caption = kApplicationTitle}, nullptr)),
      openDialog1_(services.fileChooser, false),
      imageList1_(services.toolkit.CreateImageList()),
      saveDialog1_(services.fileChooser, true) {
    for (const TTextureState state : {tsUnchanged, tsRenamed, tsBadLength}) imageList1_->Add(RowIcon(state));
    CreateControls();
    Guarded([this] { FormCreate(); });
    Guarded([this] { RestoreWindowState(); });
}

template <class Handler>
void TForm1::Guarded(Handler&& handler) {
    RunGuarded(services_.messageBoxes, window_->Visible() ? window_.get() : nullptr,
               std::forward<Handler>(handler));
}

void TForm1::CreateControls() {
    TToolkit& make = services_.toolkit;
    TForm* form = window_.get();
    Splitter1 = make.CreateSplitter(form, "Splitter1", {305, 0, 3, 513});
    Panel1 = make.CreatePanel(form, "Panel1", {0, 0, 305, 513}, TBevel::Lowered, TBevel::None);
    Splitter1->SetResized(Panel1);

    Panel2 = make.CreatePanel(Panel1, "Panel2", {1, 1, 303, 41}, TBevel::Raised, TBevel::None);
    // "&" marks the letter that Alt presses the button with; it is not shown.
    Button1 = make.CreateButton(Panel2, "Button1", "&Load from...", {12, 8, 75, 25});
    Button2 = make.CreateButton(Panel2, "Button2", "&Save as...", {96, 8, 75, 25});
    Button3 = make.CreateButton(Panel2, "Button3", "&Options", {184, 8, 75, 25});
    Button4 = make.CreateButton(Panel2, "Button4", "?", {272, 8, 19, 25});

    ListView1 = make.CreateListView(Panel1, "ListView1", {1, 81, 303, 431});
    ListView1->AddColumn("Name");
    ListView1->AddColumn("Orig. name");
    ListView1->AddColumn("Original");
    ListView1->SetSmallImages(imageList1_.get());
    ListView1->SetSortable(true);

    Panel3 = make.CreatePanel(Panel1, "Panel3", {1, 42, 303, 39}, TBevel::Raised, TBevel::None);
    Label2 = make.CreateLabel(Panel3, "Label2", "Texture:", {8, 13, 39, 13}, false);
    Label3 = make.CreateLabel(Panel3, "Label3", "OK", {256, 13, 15, 13}, true);
    Edit1 = make.CreateEdit(Panel3, "Edit1", {56, 9, 185, 21}, TTextKind::Name);
    Edit1->SetMaxLength(kNameBoxLength);

    ScrollBox1 = make.CreateScrollBox(form, "ScrollBox1", {308, 0, 467, 513});
    Label1 = make.CreateLabel(ScrollBox1, "Label1", "", {0, 0, 463, 13}, false);
    Label1->SetAlign(TAlign::Top);
    // Made after the status line, so that the picture lies over its text where
    // they meet; the pane keeps it below the line, so that the line's text (the
    // picture's size and format) and the toggle at its end stay in sight.
    Image1 = make.CreateImage(ScrollBox1, "Image1", {0, 13, 265, 201});
    CheckBox1 = make.CreateCheckBox(ScrollBox1, "CheckBox1", "Fit to pane", {383, 0, 80, 13}, false);
    CheckBox1->SetHint("Show the whole picture as large as the pane holds it; off: pixel for pixel (1:1)");

    form->ScaleToFont(775, 513);  // an outer size of 783 by 540 with the classic frame

    Panel1->SetAlign(TAlign::Left);
    Splitter1->SetAlign(TAlign::Left);
    ScrollBox1->SetAlign(TAlign::Client);
    Panel2->SetAlign(TAlign::Top);
    Panel3->SetAlign(TAlign::Top);
    ListView1->SetAlign(TAlign::Client);
    ScrollBox1->SetCorner(CheckBox1);

    form->SetTabOrder({Button1, Button2, Button3, Button4, ListView1, Edit1, CheckBox1});

    Button1->OnClick = [this] { Guarded([this] { Button1Click(); }); };
    Button2->OnClick = [this] { Guarded([this] { Button2Click(); }); };
    Button3->OnClick = [this] { Guarded([this] { Button3Click(); }); };
    Button4->OnClick = [this] { Guarded([this] { Button4Click(); }); };
    ListView1->OnChange = [this](TItemChange change) {
        Guarded([this, change] { ListView1Change(change); });
    };
    Edit1->OnChange = [this] { Guarded([this] { Edit1Change(); }); };
    CheckBox1->OnClick = [this] { Guarded([this] { CheckBox1Click(); }); };

    ListView1->FitColumns();

    AddShortcuts();
    Button1->SetHint("Load a mesh (Ctrl+O); right-click for the meshes opened lately");
    Button1->OnContextMenu = [this] { return RecentMenu(); };
    window_->OnCloseQuery = [this] {
        bool close = false;
        Guarded([this, &close] { close = FormCloseQuery(); });
        return close;
    };
    window_->OnDropFiles = [this](const std::vector<std::string>& files) {
        Guarded([this, &files] { FormDropFiles(files); });
    };
    UpdateCommands();
}

void TForm1::AddShortcuts() {
    window_->AddShortcut({'O', true}, [this] { Guarded([this] { Button1Click(); }); });
    window_->AddShortcut({'S', true}, [this] {
        if (Button2->Enabled()) Guarded([this] { Button2Click(); });
    });
    window_->AddShortcut({kKeyF1, false}, [this] { Guarded([this] { Button4Click(); }); });
    window_->AddShortcut({'Q', true}, [this] { window_->Close(); });
}

void TForm1::FormCreate() {
    gameDataDir_ = services_.readGameDataDir();
    const std::string meshesDir = GameMeshesDir(gameDataDir_);
    openDialog1_.SetInitialDir(meshesDir);
    saveDialog1_.SetInitialDir(meshesDir);
    if (services_.initImageLibrary) services_.initImageLibrary();
}

void TForm1::Button1Click() {
    if (!AskToSaveRenames()) return;
    if (openDialog1_.Execute(window_.get())) LoadChosenMesh();
}

void TForm1::OpenMesh(const std::string& path) {
    Guarded([this, &path] {
        if (!AskToSaveRenames()) return;
        openDialog1_.Select(path);
        LoadChosenMesh();
    });
}

void TForm1::LoadChosenMesh() {
    const CommandsUpdate update([this] { UpdateCommands(); });
    // Removing the rows runs no refresh.
    ListView1->Clear();
    textureList_.Clear();
    savedNames_.clear();
    meshLoaded_ = false;
    window_->SetCaption(std::string(kApplicationTitle) + ": " + openDialog1_.FileName());
    // Nothing of the mesh before stays in sight: its picture, its preview's status
    // and its length indicator.
    if (loadStarting_) loadStarting_();
    Image1->SetVisible(false);
    Label1->SetCaption("");
    Label1->SetHint("");
    Label3->SetCaption("OK");
    LoadMeshImage(meshImage_, openDialog1_.FileName());
    meshLoaded_ = true;
    {
        UpdateBracket bracket(ListView1);
        BuildTextureEntries(textureList_, FindTextureRecords(meshImage_));
        std::vector<TListItem> rows;
        rows.reserve(textureList_.Count());
        for (const TTextureEntry& entry : textureList_.Entries()) {
            rows.push_back({entry.Name, entry.Name, ImageIndex(entry.State), entry.RecordOffset});
        }
        ListView1->AddItems(rows);
        for (const TTextureEntry& entry : textureList_.Entries()) savedNames_.emplace_back(entry.Name.View());
        RefreshOriginals();
    }
    AddRecentMesh(state_.recentMeshes, openDialog1_.FileName());
    StoreWindowState();
    ListView1->FitColumns();
    // An empty list is explained: the file is no mesh of the game, or is cut off.
    if (textureList_.Count() == 0) {
        const std::vector<std::string> parts = SplitNameParts(openDialog1_.FileName(), NativePathStyle());
        Label1->SetCaption(NoTexturesFoundText(parts.empty() ? openDialog1_.FileName() : parts.back()));
        Label1->SetHint(openDialog1_.FileName());
    }
    ListBox1Click();
    // Emptying the name box may have told the indicator of the mesh before again.
    Label3->SetCaption("OK");
}

void TForm1::Button2Click() {
    if (saveWorkflow_) saveWorkflow_();
}

void TForm1::Button3Click() {
    if (form2_ != nullptr) (void)form2_->ShowModal();
    // The CD may have been switched on or off: the originals are looked up anew.
    RefreshOriginals();
}

void TForm1::Button4Click() {
    if (form3_ != nullptr) (void)form3_->ShowModal();
}

void TForm1::ListView1Change(TItemChange change) {
    // Renaming changes a row's text and icon; only a change of selection refreshes.
    if (change != TItemChange::State) return;
    ListBox1Click();
}

void TForm1::TakeSelection() {
    textureList_.SetSelected(ListView1->Selected());
}

void TForm1::ListBox1Click() {
    TakeSelection();
    const TTextureEntry* entry = textureList_.SelectedEntry();
    const std::string_view name = entry != nullptr ? entry->Name.View() : std::string_view();
    // A name the box cannot hold whole is shown as the list shows it and cannot be
    // edited there: what the box would keep of it is not the entry's name.
    nameBoxStandIn_ = !Edit1->Holds(name);
    Edit1->SetReadOnly(nameBoxStandIn_);
    Edit1->SetHint(nameBoxStandIn_ ? "This name is too long to be edited here." : "");
    // Only a text that differs is set, and only a set text runs Edit1Change.
    if (nameBoxStandIn_) {
        Edit1->ShowCutName(name);
    } else {
        Edit1->SetText(std::string(name));
    }
    if (entry == nullptr) return;
    // The preview's status carries the note; without a preview it is shown alone.
    if (previewRefresh_) {
        previewRefresh_();
    } else {
        ShowSharedNameNote();
    }
}

void TForm1::Edit1Change() {
    TakeSelection();
    const TTextureEntry* selected = textureList_.SelectedEntry();
    if (nameBoxStandIn_ && selected != nullptr) {
        // The box shows a stand-in: the entry keeps its name, the indicator describes it.
        RenameTexture(textureList_, selected->Name);
    } else if (selected != nullptr && renameTogether_ && renameTogether_()) {
        // Every record of the name takes the new one, so no record keeps the old.
        for (const int row : RenameTextureTogether(textureList_, Edit1->Text())) {
            const TTextureEntry& renamed = textureList_[static_cast<std::size_t>(row)];
            ListView1->SetItemText(row, renamed.Name);
            ListView1->SetItemImage(row, ImageIndex(renamed.State));
        }
    } else {
        RenameTexture(textureList_, Edit1->Text());
    }
    if (selected != nullptr) {
        ListView1->SetItemText(textureList_.Selected(), selected->Name);
        ListView1->SetItemImage(textureList_.Selected(), ImageIndex(selected->State));
    }
    Label3->SetCaption(textureList_.LengthIndicator());
}

bool TForm1::HasUnsavedRenames() const {
    const std::vector<TTextureEntry>& entries = textureList_.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view saved =
            i < savedNames_.size() ? std::string_view(savedNames_[i]) : entries[i].OrigName.View();
        if (entries[i].Name.View() != saved) return true;
    }
    return false;
}

void TForm1::SaveDone() {
    savedNames_.clear();
    for (const TTextureEntry& entry : textureList_.Entries()) savedNames_.emplace_back(entry.Name.View());
    StoreWindowState();
}

bool TForm1::AskToSaveRenames() {
    if (!HasUnsavedRenames()) return true;
    const std::string question =
        "Save changes to the textures of " + FileNameOf(openDialog1_.FileName()) + "?";
    switch (services_.messageBoxes.AskToSave(window_.get(), question, kApplicationTitle)) {
        case MessageBoxes::Answer::Save:
            // A save that is cancelled, refused or fails leaves the renames unsaved.
            Button2Click();
            return !HasUnsavedRenames();
        case MessageBoxes::Answer::Discard:
            return true;
        case MessageBoxes::Answer::Cancel:
            break;
    }
    return false;
}

bool TForm1::FormCloseQuery() {
    if (!AskToSaveRenames()) return false;
    StoreWindowState();
    return true;
}

void TForm1::FormDropFiles(const std::vector<std::string>& files) {
    if (files.size() == 1 && AsciiUpper(ExtractFileExt(files[0], NativePathStyle())) == ".NIF" &&
        services_.files.FileExists(files[0])) {
        OpenMesh(files[0]);
        return;
    }
    const std::string text = files.size() == 1
                                 ? "Only a mesh (.nif) can be loaded, not:\n" + DisplayPath(files[0])
                                 : "Only one mesh (.nif) can be loaded at a time; " +
                                       std::to_string(files.size()) + " files were dropped.";
    services_.messageBoxes.Show(window_.get(), text, kApplicationTitle, MessageBoxes::Icon::Warning);
}

std::vector<TMenuItem> TForm1::RecentMenu() {
    std::vector<TMenuItem> items;
    for (std::size_t i = 0; i < state_.recentMeshes.size(); ++i) {
        const std::string& path = state_.recentMeshes[i];
        const bool there = services_.files.FileExists(path);
        std::string caption = "&" + std::to_string(i + 1) + " " + MenuText(DisplayPath(path));
        if (!there) caption += "  (missing)";
        items.push_back({caption, there, [this, path] { OpenMesh(path); }});
    }
    if (items.empty()) return {{"No mesh opened yet", false, {}}};
    items.push_back({"&Clear this list", true, [this] {
                         state_.recentMeshes.clear();
                         StoreWindowState();
                     }});
    return items;
}

void TForm1::UpdateCommands() {
    Button2->SetEnabled(meshLoaded_);
}

void TForm1::RestoreWindowState() {
    state_ = ReadWindowState(services_.registry);
    if (state_.bounds) {
        const StoredBounds& b = *state_.bounds;
        const TRect place = KeepOnScreen({b.left, b.top, b.width, b.height}, services_.toolkit.WorkAreas());
        window_->SetPlacement({place, state_.maximized});
    }
    if (state_.splitter > 0) Splitter1->SetResizedWidth(state_.splitter);
    // A folder that is gone leaves the dialog at the game's Meshes folder.
    if (!state_.openFolder.empty() && services_.files.FolderExists(state_.openFolder))
        openDialog1_.SetInitialDir(state_.openFolder);
    if (!state_.saveFolder.empty() && services_.files.FolderExists(state_.saveFolder))
        saveDialog1_.SetInitialDir(state_.saveFolder);
}

void TForm1::StoreWindowState() {
    const TPlacement placement = window_->Placement();
    if (placement.Bounds.Width >= 100 && placement.Bounds.Height >= 100) {
        state_.bounds = StoredBounds{placement.Bounds.Left, placement.Bounds.Top, placement.Bounds.Width,
                                     placement.Bounds.Height};
        state_.maximized = placement.Maximized;
    }
    state_.splitter = Splitter1->ResizedWidth();
    if (!openDialog1_.FileName().empty()) state_.openFolder = FolderOf(openDialog1_.FileName());
    if (!saveDialog1_.FileName().empty()) state_.saveFolder = FolderOf(saveDialog1_.FileName());
    WriteWindowState(services_.registry, state_);
}

TRect KeepOnScreen(const TRect& window, const std::vector<TRect>& workAreas) {
    if (workAreas.empty()) return window;
    const auto overlap = [&window](const TRect& area) {
        const long long w =
            std::min(window.Left + window.Width, area.Left + area.Width) - std::max(window.Left, area.Left);
        const long long h =
            std::min(window.Top + window.Height, area.Top + area.Height) - std::max(window.Top, area.Top);
        return w > 0 && h > 0 ? w * h : 0;
    };
    const TRect* best = &workAreas.front();
    for (const TRect& area : workAreas) {
        if (overlap(area) > overlap(*best)) best = &area;
    }
    TRect placed = window;
    placed.Width = std::min(window.Width, best->Width);
    placed.Height = std::min(window.Height, best->Height);
    placed.Left = std::clamp(window.Left, best->Left, best->Left + best->Width - placed.Width);
    placed.Top = std::clamp(window.Top, best->Top, best->Top + best->Height - placed.Height);
    return placed;
}

void TForm1::RefreshOriginals() {
    if (!locate_) return;
    // One look-up per name, however many records share it. A name longer than any
    // path names no file: it is missing without a look-up, and is not copied.
    std::map<std::string_view, std::pair<TextureLocation, std::size_t>> names;
    for (const TTextureEntry& entry : textureList_.Entries()) {
        if (entry.OrigName.size() <= kLongestShownName) ++names[entry.OrigName.View()].second;
    }
    for (auto& [name, found] : names) found.first = locate_(std::string(name));
    for (std::size_t row = 0; row < textureList_.Count(); ++row) {
        const auto at = names.find(textureList_[row].OrigName.View());
        if (at == names.end()) {
            ShowOriginal(static_cast<int>(row), {}, 1);
        } else {
            ShowOriginal(static_cast<int>(row), at->second.first, at->second.second);
        }
    }
}

void TForm1::ShowOriginal(int row, const TextureLocation& found) {
    if (row < 0 || static_cast<std::size_t>(row) >= textureList_.Count()) return;
    const TTextureEntry& entry = textureList_[static_cast<std::size_t>(row)];
    ShowOriginal(row, found, RecordsNamed(textureList_, entry.OrigName));
}

void TForm1::ShowOriginal(int row, const TextureLocation& found, std::size_t records) {
    std::string column;
    std::string hint;
    std::string cut;
    switch (found.kind) {
        case TextureLocation::Kind::Nowhere:
            column = "missing";
            hint =
                "The game cannot find this texture: it is in none of its data folders and archives,\n"
                "nor in the current folder or on the CD. The mesh shows nothing there, and a save\n"
                "cannot place it under a new name.";
            break;
        case TextureLocation::Kind::File:
            column = "loose file";
            hint = DisplayPath(found.path);
            break;
        case TextureLocation::Kind::Archive: {
            const std::size_t slash = found.path.find_last_of("\\/");
            column = slash == std::string::npos ? found.path : found.path.substr(slash + 1);
            // An archive entry's name too long for any path is cut as the list cuts it.
            TextureLocation shown = found;
            shown.entry.resize(ShownNameLength(found.entry));
            hint = DisplayPath(LocationText(shown));
            cut = found.entry;
            break;
        }
    }
    std::string shared;
    if (records > 1) {
        shared = std::to_string(records) + " records of this mesh name this texture" +
                 (renameTogether_ && renameTogether_() ? "; a new name is given to all of them.\n"
                                                       : "; each is renamed on its own (see Options).\n");
    }
    ListView1->SetItemColumnText(row, kOriginalColumn, column);
    // The cut name's stand-in follows the hint's system text, so the place comes last.
    ListView1->SetItemHint(row, shared + hint, cut.empty() ? std::string_view() : std::string_view(cut));
}

std::string TForm1::SharedNameNote() const {
    const TTextureEntry* entry = textureList_.SelectedEntry();
    if (entry == nullptr) return {};
    const std::size_t records = RecordsNamed(textureList_, entry->OrigName);
    if (records < 2) return {};
    return std::to_string(records) + " records name " + std::string(entry->OrigName) +
           (renameTogether_ && renameTogether_() ? ": renamed together" : ": renamed one by one");
}

void TForm1::ShowSharedNameNote() {
    const std::string note = SharedNameNote();
    if (note.empty()) return;
    const std::string status = Label1->Caption();
    Label1->SetCaption(status.empty() ? " " + note : status + " - " + note);
}

void TForm1::CheckBox1Click() {
    Image1->SetFit(CheckBox1->Checked());
}

}  // namespace velmora
