#include "ui/Application.h"

#include <QApplication>

#include "platform/FileServices.h"

namespace velmora {

TApplicationWindows::TApplicationWindows(TAppServices& services)
    : Form1(services), Form2(services, &Form1), Form3(&Form1), previewPane_(Form1.Label1, Form1.Image1) {
    Form1.SetOptionsWindow(&Form2);
    Form1.SetReadmeWindow(&Form3);
    if (services.imageCodec != nullptr) {
        preview_.emplace(*services.imageCodec, SystemFileServices(), previewPane_);
        Form1.SetPreviewRefresh([this] { RefreshPreview(); });
    }
}

void TApplicationWindows::RefreshPreview() {
    const TTextureEntry* entry = Form1.TextureList().SelectedEntry();
    if (entry == nullptr) return;
    // The CD controls as they stand now, also after "Cancel" in the options window.
    preview_->Refresh(entry->OrigName, {Form1.GameDataDir(), Form2.CdSwitch(), Form2.CdPath()},
                      Form2.TempDir());
}

int RunApplication(TAppServices& services) {
    TApplicationWindows windows(services);
    windows.Form1.show();
    return QApplication::exec();
}

}  // namespace velmora
