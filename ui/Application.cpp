#include "ui/Application.h"

#include <QApplication>

namespace velmora {

TApplicationWindows::TApplicationWindows(TAppServices& services)
    : Form1(services),
      Form2(services, &Form1),
      Form3(&Form1),
      saveUi_(Form1, services.messageBoxes),
      save_(
          Form1.MeshImage(), Form1.TextureList(), [this] { return SearchPathInputs(); }, services.codec,
          services.files),
      previewPane_(Form1.Label1, Form1.Image1),
      preview_(services.codec, services.files, previewPane_) {
    Form1.SetOptionsWindow(&Form2);
    Form1.SetReadmeWindow(&Form3);
    Form1.SetSaveWorkflow([this] { save_.SaveAs(saveUi_, Form1.OpenDialog1().FileName()); });
    Form1.SetPreviewRefresh([this] { RefreshPreview(); });
}

TSearchPathInputs TApplicationWindows::SearchPathInputs() const {
    return {Form1.GameDataDir(), Form2.CdSwitch(), Form2.CdPath()};
}

void TApplicationWindows::RefreshPreview() {
    const TTextureEntry* entry = Form1.TextureList().SelectedEntry();
    if (entry != nullptr) preview_.Refresh(entry->OrigName, SearchPathInputs(), Form2.TempDir());
}

int RunApplication(TAppServices& services) {
    TApplicationWindows windows(services);
    windows.Form1.show();
    return QApplication::exec();
}

}  // namespace velmora
