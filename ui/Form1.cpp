#include "ui/Form1.h"

#include <QDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QValidator>
#include <optional>

#include "files/GameFolders.h"
#include "ui/ErrorGuard.h"
#include "ui/RowIcons.h"
#include "ui/Text.h"

namespace velmora {

namespace {

// Closes the list's update bracket even when the load in between fails.
class UpdateBracket {
  public:
    explicit UpdateBracket(QWidget* list) : list_(list) { list_->setUpdatesEnabled(false); }
    ~UpdateBracket() { list_->setUpdatesEnabled(true); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

  private:
    QWidget* list_;
};

// The name box takes only characters that a name in the game's code page can hold.
class NameValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override { return IsNameText(input) ? Acceptable : Invalid; }
};

}  // namespace

TImageList::TImageList() {
    for (const TTextureState state : {tsUnchanged, tsRenamed, tsBadLength}) {
        icons_.emplace_back(QPixmap::fromImage(RowIconImage(state)));
    }
}

const QIcon& TImageList::Icon(TTextureState state) const {
    return icons_.at(static_cast<std::size_t>(state));
}

TForm1::TForm1(AppServices& services)
    : services_(services),
      openDialog1_(services.fileChooser, false),
      saveDialog1_(services.fileChooser, true) {
    setObjectName("Form1");
    setWindowTitle(kApplicationTitle);
    CreateControls();
    Guarded([this] { FormCreate(); });
}

template <class Handler>
void TForm1::Guarded(Handler&& handler) {
    RunGuarded(services_.messageBoxes, isVisible() ? this : nullptr, std::forward<Handler>(handler));
}

void TForm1::CreateControls() {
    Splitter1 = new TSplitter(this, nullptr, [this] { aligner_.Realign(rect()); });
    Splitter1->setObjectName("Splitter1");
    design_.Place(Splitter1, {305, 0, 3, 513});

    Panel1 = new TPanel(this, TPanel::Bevel::Lowered);
    Panel1->setObjectName("Panel1");
    design_.Place(Panel1, {0, 0, 305, 513});
    Splitter1->SetResized(Panel1);

    Panel2 = new TPanel(Panel1, TPanel::Bevel::Raised);
    Panel2->setObjectName("Panel2");
    design_.Place(Panel2, {1, 1, 303, 41});
    Button1 = MakeButton(design_, Panel2, "Button1", "Load from...", {12, 8, 75, 25});
    Button2 = MakeButton(design_, Panel2, "Button2", "Save as...", {96, 8, 75, 25});
    Button3 = MakeButton(design_, Panel2, "Button3", "Options", {184, 8, 75, 25});
    Button4 = MakeButton(design_, Panel2, "Button4", "?", {272, 8, 19, 25});

    ListView1 = new QTreeWidget(Panel1);
    ListView1->setObjectName("ListView1");
    design_.Place(ListView1, {1, 81, 303, 431});
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({"Name", "Orig. name"});
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->header()->setStretchLastSection(true);
    // The selected row stays highlighted while the user types in the name box.
    QPalette listPalette = ListView1->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        listPalette.setColor(QPalette::Inactive, role, listPalette.color(QPalette::Active, role));
    }
    ListView1->setPalette(listPalette);

    Panel3 = new TPanel(Panel1, TPanel::Bevel::Raised);
    Panel3->setObjectName("Panel3");
    design_.Place(Panel3, {1, 42, 303, 39});
    Label2 = MakeLabel(design_, Panel3, "Label2", "Texture:", {8, 13, 39, 13});
    Label3 = MakeLabel(design_, Panel3, "Label3", "OK", {256, 13, 15, 13}, true);
    Edit1 = new QLineEdit(Panel3);
    Edit1->setObjectName("Edit1");
    Edit1->setValidator(new NameValidator(Edit1));
    Edit1->setMaxLength(kNameBoxLength);
    design_.Place(Edit1, {56, 9, 185, 21});

    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->setObjectName("ScrollBox1");
    design_.Place(ScrollBox1, {308, 0, 467, 513});
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    Label1 = new QLabel(ScrollBox1->Content());
    Label1->setObjectName("Label1");
    design_.Place(Label1, {0, 0, 463, 13});
    ScrollBox1->SetTopAligned(Label1);
    // Made after the status line, so that the picture lies over its text.
    Image1 = new TImage(ScrollBox1->Content());
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 265, 201);

    design_.Apply({775, 513});  // an outer size of 783 by 540 with the classic frame

    aligner_.Add(Panel1, TAlign::Left);
    aligner_.Add(Splitter1, TAlign::Left);
    aligner_.Add(ScrollBox1, TAlign::Client);
    Panel1->Aligner().Add(Panel2, TAlign::Top);
    Panel1->Aligner().Add(Panel3, TAlign::Top);
    Panel1->Aligner().Add(ListView1, TAlign::Client);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, ListView1);
    setTabOrder(ListView1, Edit1);

    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { Button4Click(); }); });
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guarded([this] { ListView1Change(TItemChange::State); }); });
    connect(ListView1->model(), &QAbstractItemModel::dataChanged, this,
            [this] { Guarded([this] { ListView1Change(TItemChange::Text); }); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Guarded([this] { Edit1Change(); }); });

    FitColumns();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    aligner_.Realign(rect());
}

void TForm1::FitColumns() {
    // The first column as wide as its header or its widest name; the last one fills the rest.
    ListView1->resizeColumnToContents(0);
}

void TForm1::FormCreate() {
    gameDataDir_ = services_.readGameDataDir();
    const std::string meshesDir = GameMeshesDir(gameDataDir_);
    openDialog1_.SetInitialDir(meshesDir);
    saveDialog1_.SetInitialDir(meshesDir);
    if (services_.initImageLibrary) services_.initImageLibrary();
}

void TForm1::Button1Click() {
    if (openDialog1_.Execute(this)) LoadChosenMesh();
}

void TForm1::OpenMesh(const std::string& path) {
    Guarded([this, &path] {
        openDialog1_.Select(path);
        LoadChosenMesh();
    });
}

void TForm1::LoadChosenMesh() {
    // Removing the rows runs no refresh.
    clearingRows_ = true;
    ListView1->clear();
    textureList_.Clear();
    clearingRows_ = false;
    setWindowTitle(QString(kApplicationTitle) + ": " + PathToQString(openDialog1_.FileName()));
    LoadMeshImage(meshImage_, openDialog1_.FileName());
    {
        UpdateBracket bracket(ListView1);
        BuildTextureEntries(textureList_, FindTextureRecords(meshImage_));
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(textureList_.Count()));
        for (const TTextureEntry& entry : textureList_.Entries()) {
            const QString shown = ShownName(entry.Name);
            auto* row = new QTreeWidgetItem({shown, shown});
            row->setIcon(0, imageList1_.Icon(entry.State));
            row->setData(0, Qt::UserRole, entry.RecordOffset);
            rows.append(row);
        }
        ListView1->addTopLevelItems(rows);
    }
    FitColumns();
    ListBox1Click();
}

void TForm1::Button2Click() {
    if (saveWorkflow_) saveWorkflow_();
}

void TForm1::Button3Click() {
    if (form2_ != nullptr) form2_->exec();
}

void TForm1::Button4Click() {
    if (form3_ != nullptr) form3_->exec();
}

void TForm1::ListView1Change(TItemChange change) {
    // Renaming changes a row's text and icon; only a change of selection refreshes.
    if (change != TItemChange::State || clearingRows_) return;
    ListBox1Click();
}

void TForm1::TakeSelection() {
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    textureList_.SetSelected(selected.isEmpty() ? TextureList::kNoSelection
                                                : ListView1->indexOfTopLevelItem(selected.constFirst()));
}

namespace {

// The name as the name box holds it, or nothing where it has more characters than
// the box can take (no character takes more than two bytes).
std::optional<QString> NameBoxText(std::string_view name) {
    if (name.size() > 2 * static_cast<std::size_t>(TForm1::kNameBoxLength)) return std::nullopt;
    QString text = NameToQString(name);
    if (text.size() > TForm1::kNameBoxLength) return std::nullopt;
    return text;
}

}  // namespace

void TForm1::ListBox1Click() {
    TakeSelection();
    const TTextureEntry* entry = textureList_.SelectedEntry();
    // A name the box cannot hold whole is shown as the list shows it and cannot be
    // edited there: what the box would keep of it is not the entry's name.
    std::optional<QString> text = entry != nullptr ? NameBoxText(entry->Name) : QString();
    nameBoxStandIn_ = !text.has_value();
    if (nameBoxStandIn_) text = ShownName(entry->Name);
    Edit1->setReadOnly(nameBoxStandIn_);
    Edit1->setToolTip(nameBoxStandIn_ ? QStringLiteral("This name is too long to be edited here.")
                                      : QString());
    // Only a text that differs is set, and only a set text runs Edit1Change.
    if (Edit1->text() != *text) Edit1->setText(*text);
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
        RenameTexture(textureList_, NameFromQString(Edit1->text()));
    }
    if (selected != nullptr) {
        QTreeWidgetItem* row = ListView1->topLevelItem(textureList_.Selected());
        row->setText(0, ShownName(selected->Name));
        row->setIcon(0, imageList1_.Icon(selected->State));
    }
    Label3->setText(QString::fromStdString(textureList_.LengthIndicator()));
    Label3->adjustSize();
}

}  // namespace velmora
