#include "ui/Application.h"

#include <QApplication>

namespace velmora {

TApplicationWindows::TApplicationWindows(TAppServices& services)
    : Form1(services),
      Form2(services, &Form1),
      Form3(&Form1),
      saveUi_(Form1, services.messageBoxes),
      // The search path takes the options window's CD controls as they stand at
      // the moment of the save, saved or not.
      save_(Form1.MeshImage(), Form1.TextureList(),
            [this] { return TSearchPathInputs{Form1.GameDataDir(), Form2.CdSwitch(), Form2.CdPath()}; },
            services.codec, services.files, saveUi_) {
    Form1.SetOptionsWindow(&Form2);
    Form1.SetReadmeWindow(&Form3);
    Form1.SetSaveWorkflow([this] { save_.Button2Click(Form1.OpenDialog1().FileName()); });
}

int RunApplication(TAppServices& services) {
    TApplicationWindows windows(services);
    windows.Form1.show();
    return QApplication::exec();
}

}  // namespace velmora
