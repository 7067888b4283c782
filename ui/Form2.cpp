#include "ui/Form2.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/SystemColors.h"
#include "ui/ErrorGuard.h"
#include "ui/Text.h"

namespace velmora {

namespace {

// An edit box takes the window background while its frame is enabled and the
// inactive border colour while it is not.
void ColourEditBox(QLineEdit* box, bool enabled) {
    QPalette palette = box->palette();
    const RgbColor inactive = InactiveBorderColor();
    const QColor colour = enabled ? QPalette().color(QPalette::Active, QPalette::Base)
                                  : QColor(inactive.red, inactive.green, inactive.blue);
    palette.setColor(QPalette::All, QPalette::Base, colour);
    box->setPalette(palette);
}

}  // namespace

TForm2::TForm2(AppServices& services, QWidget* owner)
    : QDialog(owner), services_(services), logic_(*this, services.registry, services.systemTempPath) {
    setObjectName("Form2");
    setWindowTitle("Velmora - Options");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    CreateControls();
    Guarded([this] { FormCreate(); });
}

template <class Handler>
void TForm2::Guarded(Handler&& handler) {
    RunGuarded(services_.messageBoxes, isVisible() ? this : nullptr, std::forward<Handler>(handler));
}

void TForm2::CreateControls() {
    TDesign design(this);
    const auto makePanel = [this, &design](const char* name, int top) {
        auto* panel = new TPanel(this, TPanel::Bevel::Lowered, TPanel::Bevel::Raised);
        panel->setObjectName(name);
        design.Place(panel, {24, top, 377, 57});
        return panel;
    };
    const auto makeEdit = [&design](QWidget* parent, const char* name) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(name);
        design.Place(edit, {48, 16, 289, 21});
        return edit;
    };
    const auto makeCheckBox = [this, &design](const char* name, const char* caption, QRect place,
                                              bool checked) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(name);
        box->setChecked(checked);
        // It lies across its frame's top edge as the group's caption.
        box->setAutoFillBackground(true);
        design.Place(box, place);
        return box;
    };

    Panel1 = makePanel("Panel1", 16);
    Label1 = MakeLabel(design, Panel1, "Label1", "Path:", {16, 20, 25, 13});
    Edit1 = makeEdit(Panel1, "Edit1");
    Button1 = MakeButton(design, Panel1, "Button1", "...", {336, 14, 25, 25});
    CheckBox1 = makeCheckBox("CheckBox1", "Use TES CS CDROM", {32, 8, 129, 17}, false);
    Button2 = MakeButton(design, this, "Button2", "OK", {216, 200, 75, 25});
    Button2->setDefault(true);
    Panel2 = makePanel("Panel2", 96);
    Label2 = MakeLabel(design, Panel2, "Label2", "Path:", {16, 20, 25, 13});
    Edit2 = makeEdit(Panel2, "Edit2");
    Button3 = MakeButton(design, Panel2, "Button3", "...", {336, 14, 25, 25});
    CheckBox2 = makeCheckBox("CheckBox2", "Use Windows temporary folder", {32, 88, 169, 17}, true);
    Button4 = MakeButton(design, this, "Button4", "Cancel", {312, 200, 75, 25});
    CheckBox3 = new QCheckBox("Allow names of another length", this);
    CheckBox3->setObjectName("CheckBox3");
    CheckBox3->setToolTip(
        "A texture name may change length where the mesh's structure proves it safe;\n"
        "the save says which names cannot.");
    design.Place(CheckBox3, {24, 168, 201, 17});

    design.Apply({425, 244});
    setFixedSize(size());

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, CheckBox1);
    setTabOrder(CheckBox1, Button2);
    setTabOrder(Button2, CheckBox2);
    setTabOrder(CheckBox2, Edit2);
    setTabOrder(Edit2, Button3);
    setTabOrder(Button3, CheckBox3);
    setTabOrder(CheckBox3, Button4);

    connect(CheckBox1, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckBox1Click(); }); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckBox2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm2::setVisible(bool visible) {
    // Centred on the screen the first time, then shown where it was left.
    if (visible && !shownBefore_) {
        shownBefore_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::setVisible(visible);
}

void TForm2::FormCreate() {
    logic_.FormCreate();
}
void TForm2::CheckBox1Click() {
    logic_.CheckBox1Click();
}
void TForm2::CheckBox2Click() {
    logic_.CheckBox2Click();
}
void TForm2::Button1Click() {
    Browse(Edit1, "TES CS CDROM Path");
}
void TForm2::Button3Click() {
    if (Browse(Edit2, "Select temporary folder")) logic_.TempFolderChosen();
}

void TForm2::Button2Click() {
    logic_.OkClick();
    accept();
}

bool TForm2::Browse(QLineEdit* box, const char* title) {
    const auto folder = services_.folderBrowser.BrowseForFolder(this, title);
    if (folder) box->setText(*folder);
    return folder.has_value();
}

bool TForm2::CdSwitch() const {
    return CheckBox1->isChecked();
}
void TForm2::SetCdSwitch(bool on) {
    CheckBox1->setChecked(on);
}
std::string TForm2::CdPath() const {
    return PathFromQString(Edit1->text());
}
void TForm2::SetCdPath(const std::string& text) {
    Edit1->setText(PathToQString(text));
}
bool TForm2::TempSwitch() const {
    return CheckBox2->isChecked();
}
void TForm2::SetTempSwitch(bool on) {
    CheckBox2->setChecked(on);
}
std::string TForm2::TempPath() const {
    return PathFromQString(Edit2->text());
}
void TForm2::SetTempPath(const std::string& text) {
    Edit2->setText(PathToQString(text));
}

void TForm2::SetCdGroupEnabled(bool enabled) {
    Panel1->setEnabled(enabled);
    Button1->setEnabled(enabled);
    ColourEditBox(Edit1, enabled);
}

void TForm2::SetTempGroupEnabled(bool enabled) {
    Panel2->setEnabled(enabled);
    Button3->setEnabled(enabled);
    ColourEditBox(Edit2, enabled);
}

bool TForm2::AnyLength() const {
    return CheckBox3->isChecked();
}

void TForm2::SetAnyLength(bool on) {
    CheckBox3->setChecked(on);
}

}  // namespace velmora
