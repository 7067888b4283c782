#pragma once

#include <memory>
#include <string>

#include "settings/Settings.h"
#include "ui/AppServices.h"
#include "ui/controls/Controls.h"

namespace velmora {

// The options window. Its controls are the live settings; the logic behind them
// loads and saves the registry values and keeps TempDir.
class TForm2 : private OptionsControls {
  public:
    // Loads the settings and sets TempDir.
    TForm2(AppServices& services, TForm* owner);

    TForm& Window() const { return *window_; }
    const std::string& TempDir() const { return logic_.TempDir(); }

    void FormCreate();
    void CheckBox1Click();
    void CheckBox2Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    TPanel* Panel1;
    TLabel* Label1;
    TEdit* Edit1;
    TButton* Button1;
    TCheckBox* CheckBox1;
    TButton* Button2;
    TPanel* Panel2;
    TLabel* Label2;
    TEdit* Edit2;
    TButton* Button3;
    TCheckBox* CheckBox2;
    TButton* Button4;
    TCheckBox* CheckBox3;
    TCheckBox* CheckBox4;

    // The CD switch and path as they stand; the preview and the save read them at
    // the moment of use, saved or not.
    bool CdSwitch() const override;
    std::string CdPath() const override;
    // Whether names of another length may be saved, saved or not.
    bool AnyLength() const override;
    // Whether a new name reaches every record of the selected row's name, saved or not.
    bool RenameTogether() const override;

  private:
    void SetCdSwitch(bool on) override;
    void SetCdPath(const std::string& text) override;
    bool TempSwitch() const override;
    void SetTempSwitch(bool on) override;
    std::string TempPath() const override;
    void SetTempPath(const std::string& text) override;
    void SetAnyLength(bool on) override;
    void SetRenameTogether(bool on) override;
    void SetCdGroupEnabled(bool enabled) override;
    void SetTempGroupEnabled(bool enabled) override;

    template <class Handler>
    void Guarded(Handler&& handler);
    void CreateControls();
    // Fills the box with a folder the user chose; false when the user cancelled.
    bool Browse(TEdit* box, const char* title);

    AppServices& services_;
    std::unique_ptr<TForm> window_;
    OptionsLogic logic_;
};

}  // namespace velmora
