#include "ui/Form1.h"

#include "files/GameFolders.h"
#include "platform/PathRules.h"
#include "ui/ErrorGuard.h"
#include "ui/RowIcons.h"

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
    ListView1->SetSmallImages(imageList1_.get());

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
    // Nothing of the mesh before stays in sight: its picture, its preview's status
    // and its length indicator.
    if (loadStarting_) loadStarting_();
    Image1->SetVisible(false);
    Label1->SetCaption("");
    Label1->SetHint("");
    Label3->SetCaption("OK");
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
    }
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
}

void TForm1::Edit1Change() {
    TakeSelection();
    const TTextureEntry* selected = textureList_.SelectedEntry();
    if (nameBoxStandIn_ && selected != nullptr) {
        // The box shows a stand-in: the entry keeps its name, the indicator describes it.
        RenameTexture(textureList_, selected->Name);
    } else {
        RenameTexture(textureList_, Edit1->Text());
    }
    if (selected != nullptr) {
        ListView1->SetItemText(textureList_.Selected(), selected->Name);
        ListView1->SetItemImage(textureList_.Selected(), ImageIndex(selected->State));
    }
    Label3->SetCaption(textureList_.LengthIndicator());
}

void TForm1::CheckBox1Click() {
    Image1->SetFit(CheckBox1->Checked());
}

}  // namespace velmora
