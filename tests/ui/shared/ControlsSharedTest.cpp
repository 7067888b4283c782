// What the control layer promises of every toolkit: Tab goes through the
// controls in the order the window gives, a panel's state reaches the controls in
// it without losing their own, tooltips show, and a picture shows the right way up.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/shared/UiDriver.h"

namespace velmora::test {
namespace {

class ControlsSharedTest : public ::testing::Test {
  protected:
    UiDriver& ui = Driver();
    SharedServices fake;
    std::unique_ptr<ApplicationWindows> windows = std::make_unique<ApplicationWindows>(fake.services);

    void TearDown() override {
        windows.reset();
        ui.Settle();
    }

    // Follows Tab from the first control of `cycle` and expects each next one in turn, back to the first.
    void ExpectTabCycle(TForm& form, const std::vector<TControl*>& cycle,
                        const std::vector<TControl*>& among) {
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            SCOPED_TRACE("Tab from control " + std::to_string(i) + " of the cycle");
            EXPECT_EQ(ui.NextByTab(form, cycle[i], among), cycle[(i + 1) % cycle.size()]);
        }
    }
};

TEST_F(ControlsSharedTest, TabFollowsTheMainWindowsOrder) {
    TForm1& form = windows->Form1;
    const std::vector<TControl*> order = {form.Button1,   form.Button2, form.Button3,  form.Button4,
                                          form.ListView1, form.Edit1,   form.CheckBox1};
    // "Save as..." is greyed while no mesh is loaded: Tab passes it by.
    ExpectTabCycle(form.Window(),
                   {form.Button1, form.Button3, form.Button4, form.ListView1, form.Edit1, form.CheckBox1},
                   order);
}

TEST_F(ControlsSharedTest, TabFollowsTheOptionsWindowsOrderAndSkipsDisabledGroups) {
    TForm2& form = windows->Form2;
    const std::vector<TControl*> all = {form.Edit1,     form.Button1, form.CheckBox1, form.Button2,
                                        form.CheckBox2, form.Edit2,   form.Button3,   form.CheckBox3,
                                        form.CheckBox4, form.Button4};
    // At first the CD group is off and the system's temporary folder is used.
    ExpectTabCycle(
        form.Window(),
        {form.CheckBox1, form.Button2, form.CheckBox2, form.CheckBox3, form.CheckBox4, form.Button4}, all);
    ui.Click(form.CheckBox1);
    ui.Click(form.CheckBox2);
    ExpectTabCycle(form.Window(), all, all);
}

TEST_F(ControlsSharedTest, APanelsStateReachesItsControlsAndKeepsTheirOwn) {
    TToolkit& make = ui.Toolkit();
    const std::unique_ptr<TForm> form = make.CreateForm({.Name = "Panels", .Caption = "Panels"}, nullptr);
    TPanel* outer = make.CreatePanel(form.get(), "Outer", {8, 8, 240, 120}, TBevel::Lowered, TBevel::None);
    TButton* plain = make.CreateButton(outer, "Plain", "Plain", {8, 8, 75, 25});
    TButton* off = make.CreateButton(outer, "Off", "Off", {96, 8, 75, 25});
    TPanel* inner = make.CreatePanel(outer, "Inner", {8, 40, 220, 70}, TBevel::Raised, TBevel::None);
    TCheckBox* deep = make.CreateCheckBox(inner, "Deep", "Deep", {8, 8, 100, 17}, false);
    TEdit* deepOff = make.CreateEdit(inner, "DeepOff", {8, 32, 150, 21}, TTextKind::System);
    form->ScaleToFont(260, 140);
    ui.Show(*form);
    int clicks = 0;
    plain->OnClick = [&clicks] { ++clicks; };

    const auto expect = [&](const char* when, std::array<bool, 5> enabled) {
        SCOPED_TRACE(when);
        const std::array<TControl*, 5> controls = {plain, off, inner, deep, deepOff};
        for (std::size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(ui.Enabled(controls[i]), enabled[i]) << i;
    };
    off->SetEnabled(false);
    deepOff->SetEnabled(false);
    expect("two controls off", {true, false, true, true, false});

    outer->SetEnabled(false);
    expect("the outer panel off", {false, false, false, false, false});
    ui.Click(plain);
    EXPECT_EQ(clicks, 0);
    outer->SetEnabled(true);
    expect("the outer panel on again", {true, false, true, true, false});
    ui.Click(plain);
    EXPECT_EQ(clicks, 1);

    // A control switched on inside a disabled panel takes input once the panel does.
    outer->SetEnabled(false);
    off->SetEnabled(true);
    expect("a control on inside the panel off", {false, false, false, false, false});
    outer->SetEnabled(true);
    expect("the panel on", {true, true, true, true, false});

    // A panel switched off itself stays off while the panel around it goes off and on.
    inner->SetEnabled(false);
    outer->SetEnabled(false);
    outer->SetEnabled(true);
    expect("the inner panel off", {true, true, false, false, false});
    inner->SetEnabled(true);
    expect("the inner panel on", {true, true, true, true, false});
}

TEST_F(ControlsSharedTest, TooltipsOfCheckBoxesEditBoxesAndLabelsShowAndChange) {
    TForm2& form = windows->Form2;
    ui.Show(form.Window());
    form.Label1->SetHint("Where the CD's files are");
    form.Edit2->SetHint("A folder of your own");
    EXPECT_EQ(ui.Hint(form.Label1), "Where the CD's files are");
    EXPECT_EQ(ui.Hint(form.Edit2), "A folder of your own");
    EXPECT_EQ(ui.Hint(form.Edit1), "");
    form.CheckBox1->SetHint("The editor's CD");
    EXPECT_EQ(ui.Hint(form.CheckBox1), "The editor's CD");
    form.CheckBox1->SetHint("");
    EXPECT_EQ(ui.Hint(form.CheckBox1), "");
    // The main window's status line tells where it looked for the game when none is found.
    EXPECT_NE(ui.Hint(windows->Form1.Label1), "");
}

// A bitmap of 3 by 4 pixels, 24 bits, each pixel a colour of its own; rows stored
// bottom first, or top first where `topDown`.
std::vector<unsigned char> Bitmap(bool topDown) {
    constexpr int width = 3, height = 4, stride = 12;
    std::vector<unsigned char> bytes(54 + stride * height, 0);
    const auto put32 = [&bytes](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, static_cast<std::uint32_t>(topDown ? -height : height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, static_cast<std::uint32_t>(stride * height));
    for (int y = 0; y < height; ++y) {
        const int stored = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(stored * stride + x * 3);
            bytes[at] = static_cast<unsigned char>(40 * x);            // blue
            bytes[at + 1] = static_cast<unsigned char>(60 * y);        // green
            bytes[at + 2] = static_cast<unsigned char>(200 - 50 * y);  // red
        }
    }
    return bytes;
}

TEST_F(ControlsSharedTest, ThePictureShowsOnScreenTheRightWayUp) {
    TForm1& form = windows->Form1;
    ui.Show(form.Window());
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "rows stored top first" : "rows stored bottom first");
        const std::vector<unsigned char> bitmap = Bitmap(topDown);
        form.Image1->Show(bitmap);
        const ScreenPixels shown = ui.Picture(form.Image1);
        ASSERT_GE(shown.width, 3);
        ASSERT_GE(shown.height, 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 3; ++x) {
                const std::uint32_t expected = static_cast<std::uint32_t>(200 - 50 * y) << 16 |
                                               static_cast<std::uint32_t>(60 * y) << 8 |
                                               static_cast<std::uint32_t>(40 * x);
                EXPECT_EQ(shown.At(x, y), expected) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace velmora::test
