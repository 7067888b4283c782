#pragma once

#include <QDialog>
#include <string>

#include "settings/Settings.h"
#include "ui/AppServices.h"
#include "ui/Controls.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The options window. Its controls are the live settings; the logic behind them
// loads and saves the registry values and keeps TempDir.
class TForm2 : public QDialog, private OptionsControls {
  public:
    // Loads the settings and sets TempDir.
    TForm2(AppServices& services, QWidget* owner);

    const std::string& TempDir() const { return logic_.TempDir(); }

    void FormCreate();
    void CheckBox1Click();
    void CheckBox2Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    TPanel* Panel1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QCheckBox* CheckBox1;
    QPushButton* Button2;
    TPanel* Panel2;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* Button3;
    QCheckBox* CheckBox2;
    QPushButton* Button4;
    QCheckBox* CheckBox3;

    void setVisible(bool visible) override;

    // The CD switch and path as they stand; the preview and the save read them at
    // the moment of use, saved or not.
    bool CdSwitch() const override;
    std::string CdPath() const override;
    // Whether names of another length may be saved, saved or not.
    bool AnyLength() const override;

  private:
    void SetCdSwitch(bool on) override;
    void SetCdPath(const std::string& text) override;
    bool TempSwitch() const override;
    void SetTempSwitch(bool on) override;
    std::string TempPath() const override;
    void SetTempPath(const std::string& text) override;
    void SetAnyLength(bool on) override;
    void SetCdGroupEnabled(bool enabled) override;
    void SetTempGroupEnabled(bool enabled) override;

    template <class Handler>
    void Guarded(Handler&& handler);
    void CreateControls();
    // Fills the box with a folder the user chose; false when the user cancelled.
    bool Browse(QLineEdit* box, const char* title);

    AppServices& services_;
    OptionsLogic logic_;
    bool shownBefore_ = false;
};

}  // namespace velmora
