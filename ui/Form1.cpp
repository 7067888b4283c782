#include "ui/Form1.h"

#include <map>

#include "files/GameFolders.h"
#include "platform/NativePath.h"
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
    Button1 = make.CreateButton(Panel2, "Button1", "Load from...", {12, 8, 75, 25});
    Button2 = make.CreateButton(Panel2, "Button2", "Save as...", {96, 8, 75, 25});
    Button3 = make.CreateButton(Panel2, "Button3", "Options", {184, 8, 75, 25});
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
    // Made after the status line, so that the picture lies over its text.
    Image1 = make.CreateImage(ScrollBox1, "Image1", {0, 0, 265, 201});

    form->ScaleToFont(775, 513);  // an outer size of 783 by 540 with the classic frame

    Panel1->SetAlign(TAlign::Left);
    Splitter1->SetAlign(TAlign::Left);
    ScrollBox1->SetAlign(TAlign::Client);
    Panel2->SetAlign(TAlign::Top);
    Panel3->SetAlign(TAlign::Top);
    ListView1->SetAlign(TAlign::Client);

    form->SetTabOrder({Button1, Button2, Button3, Button4, ListView1, Edit1});

    Button1->OnClick = [this] { Guarded([this] { Button1Click(); }); };
    Button2->OnClick = [this] { Guarded([this] { Button2Click(); }); };
    Button3->OnClick = [this] { Guarded([this] { Button3Click(); }); };
    Button4->OnClick = [this] { Guarded([this] { Button4Click(); }); };
    ListView1->OnChange = [this](TItemChange change) {
        Guarded([this, change] { ListView1Change(change); });
    };
    Edit1->OnChange = [this] { Guarded([this] { Edit1Change(); }); };

    ListView1->FitColumns();
}

void TForm1::FormCreate() {
    gameDataDir_ = services_.readGameDataDir();
    const std::string meshesDir = GameMeshesDir(gameDataDir_);
    openDialog1_.SetInitialDir(meshesDir);
    saveDialog1_.SetInitialDir(meshesDir);
    if (services_.initImageLibrary) services_.initImageLibrary();
}

void TForm1::Button1Click() {
    if (openDialog1_.Execute(window_.get())) LoadChosenMesh();
}

void TForm1::OpenMesh(const std::string& path) {
    Guarded([this, &path] {
        openDialog1_.Select(path);
        LoadChosenMesh();
    });
}

void TForm1::LoadChosenMesh() {
    // Removing the rows runs no refresh.
    ListView1->Clear();
    textureList_.Clear();
    window_->SetCaption(std::string(kApplicationTitle) + ": " + openDialog1_.FileName());
    LoadMeshImage(meshImage_, openDialog1_.FileName());
    {
        UpdateBracket bracket(ListView1);
        BuildTextureEntries(textureList_, FindTextureRecords(meshImage_));
        std::vector<TListItem> rows;
        rows.reserve(textureList_.Count());
        for (const TTextureEntry& entry : textureList_.Entries()) {
            rows.push_back({entry.Name, entry.Name, ImageIndex(entry.State), entry.RecordOffset});
        }
        ListView1->AddItems(rows);
        RefreshOriginals();
    }
    ListView1->FitColumns();
    ListBox1Click();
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
    if (previewRefresh_) previewRefresh_();
    ShowSharedNameNote();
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

}  // namespace velmora
