/*
 * Builds the options window and connects its controls to the settings logic. Clicks run through
 * Guarded to the handlers, and logic_ works back on the window through the overridden getters and
 * setters, so the controls themselves hold the current settings. CreateControls must come before
 * FormCreate, because those overrides dereference the control pointers.
 */
#include "ui/Form2.h"

#include "platform/SystemColors.h"
#include "ui/ErrorGuard.h"

namespace velmora {

namespace {

// An edit box takes the window background while its frame is enabled and the
// inactive border colour while it is not.
void ColourEditBox(TEdit* box, bool enabled) {
    // Wrapping the colour in an optional gives both branches a common type; the empty optional
    // stands for the default background.
    box->SetColor(enabled ? std::nullopt : std::optional<RgbColor>(InactiveBorderColor()));
}

}  // namespace

// logic_ receives *this while the control pointers are still unset, so its constructor must not
// call back into the window.
TForm2::TForm2(AppServices& services, TForm* owner)
    : services_(services),
      window_(services.toolkit.CreateForm({.Name = "Form2",
                                           .Caption = "Velmora - Options",
                                           .Dialog = true,
                                           .Sizeable = false,
                                           .MaximizeBox = false,
                                           .ScreenCenter = true},
                                          owner)),
      logic_(*this, services.registry, services.systemTempPath) {
    CreateControls();
    Guarded([this] { FormCreate(); });
}

template <class Handler>
void TForm2::Guarded(Handler&& handler) {
    // The window is passed on only while it is visible; during construction, for example, a hidden
    // window is replaced by null.
    RunGuarded(services_.messageBoxes, window_->Visible() ? window_.get() : nullptr,
               std::forward<Handler>(handler));
}

void TForm2::CreateControls() {
    TToolkit& make = services_.toolkit;
    TForm* form = window_.get();
    // Both frames share one shape and differ only in their top: 16 and 96 with a height of 57 end
    // at 73 and 153, which leaves 23 between them.
    const auto makePanel = [&make, form](const char* name, int top) {
        return make.CreatePanel(form, name, {24, top, 377, 57}, TBevel::Lowered, TBevel::Raised);
    };
    const auto makeEdit = [&make](TPanel* parent, const char* name) {
        return make.CreateEdit(parent, name, {48, 16, 289, 21}, TTextKind::System);
    };

    Panel1 = makePanel("Panel1", 16);
    Label1 = make.CreateLabel(Panel1, "Label1", "Path:", {16, 20, 25, 13}, false);
    Edit1 = makeEdit(Panel1, "Edit1");
    Button1 = make.CreateButton(Panel1, "Button1", "...", {336, 14, 25, 25});
    // Each check box lies across its frame's top edge as the group's caption.
    CheckBox1 = make.CreateCheckBox(form, "CheckBox1", "Use TES CS CDROM", {32, 8, 129, 17}, true);
    CheckBox1->SetChecked(false);
    Button2 = make.CreateButton(form, "Button2", "OK", {216, 226, 75, 25});
    Button2->SetDefault(true);
    Panel2 = makePanel("Panel2", 96);
    Label2 = make.CreateLabel(Panel2, "Label2", "Path:", {16, 20, 25, 13}, false);
    Edit2 = makeEdit(Panel2, "Edit2");
    Button3 = make.CreateButton(Panel2, "Button3", "...", {336, 14, 25, 25});
    CheckBox2 =
        make.CreateCheckBox(form, "CheckBox2", "Use Windows temporary folder", {32, 88, 169, 17}, true);
    CheckBox2->SetChecked(true);
    Button4 = make.CreateButton(form, "Button4", "Cancel", {312, 226, 75, 25});
    CheckBox3 =
        make.CreateCheckBox(form, "CheckBox3", "Allow names of another length", {24, 168, 201, 17}, false);
    CheckBox3->SetHint(
        "A texture name may change length where the mesh's structure proves it safe;\n"
        "the save says which names cannot.");
    CheckBox4 = make.CreateCheckBox(form, "CheckBox4", "Rename every record of a name together",
                                    {24, 186, 233, 17}, false);
    CheckBox4->SetChecked(true);
    CheckBox4->SetHint(
        "A mesh may name one texture from several records (several shapes).\n"
        "On: a new name typed for one of them is given to all of them.\n"
        "Off: each record is renamed on its own.");

    // The coordinates above are laid out for 425 by 262: the frames end at 24 + 377 = 401, leaving
    // the same margin of 24 as on the left, and the lower buttons end at 226 + 25 = 251.
    form->ScaleToFont(425, 262);

    form->SetTabOrder(
        {Edit1, Button1, CheckBox1, Button2, CheckBox2, Edit2, Button3, CheckBox3, CheckBox4, Button4});

    // Handlers are attached last, so the SetChecked calls above cannot reach them while controls
    // are still missing. CheckBox3 and CheckBox4 need none, as their state is read on demand.
    CheckBox1->OnClick = [this] { Guarded([this] { CheckBox1Click(); }); };
    CheckBox2->OnClick = [this] { Guarded([this] { CheckBox2Click(); }); };
    Button1->OnClick = [this] { Guarded([this] { Button1Click(); }); };
    Button2->OnClick = [this] { Guarded([this] { Button2Click(); }); };
    Button3->OnClick = [this] { Guarded([this] { Button3Click(); }); };
    // Cancel skips OkClick and does not put the controls back, so the getters go on returning what
    // they show.
    Button4->OnClick = [this] { window_->CloseModal(TModalResult::Cancel); };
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
    // A cancelled dialog must not count as a new choice, so the logic is told only when Browse
    // filled the box.
    if (Browse(Edit2, "Select temporary folder")) logic_.TempFolderChosen();
}

void TForm2::Button2Click() {
    // Saving comes before closing: if OkClick throws, CloseModal is not reached and the window
    // stays open.
    logic_.OkClick();
    window_->CloseModal(TModalResult::Ok);
}

bool TForm2::Browse(TEdit* box, const char* title) {
    const auto folder = services_.folderBrowser.BrowseForFolder(window_.get(), title);
    if (folder) box->SetText(*folder);
    return folder.has_value();
}

bool TForm2::CdSwitch() const {
    return CheckBox1->Checked();
}
void TForm2::SetCdSwitch(bool on) {
    CheckBox1->SetChecked(on);
}
std::string TForm2::CdPath() const {
    return Edit1->Text();
}
void TForm2::SetCdPath(const std::string& text) {
    Edit1->SetText(text);
}
bool TForm2::TempSwitch() const {
    return CheckBox2->Checked();
}
void TForm2::SetTempSwitch(bool on) {
    CheckBox2->SetChecked(on);
}
std::string TForm2::TempPath() const {
    return Edit2->Text();
}
void TForm2::SetTempPath(const std::string& text) {
    Edit2->SetText(text);
}

// CheckBox1 belongs to the form and not to Panel1, so it stays usable for turning the group on
// again. The edit box is only recoloured here; its panel carries the disabled state.
void TForm2::SetCdGroupEnabled(bool enabled) {
    Panel1->SetEnabled(enabled);
    Button1->SetEnabled(enabled);
    ColourEditBox(Edit1, enabled);
}

void TForm2::SetTempGroupEnabled(bool enabled) {
    Panel2->SetEnabled(enabled);
    Button3->SetEnabled(enabled);
    ColourEditBox(Edit2, enabled);
}

bool TForm2::AnyLength() const {
    return CheckBox3->Checked();
}

void TForm2::SetAnyLength(bool on) {
    CheckBox3->SetChecked(on);
}

}  // namespace velmora

namespace velmora {

bool TForm2::RenameTogether() const {
    return CheckBox4->Checked();
}

// CreateControls ticks this box, so renaming together is on until a call here changes it.
void TForm2::SetRenameTogether(bool on) {
    CheckBox4->SetChecked(on);
}

}  // namespace velmora
