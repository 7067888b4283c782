#include "ui/SaveUi.h"

#include "ui/Form1.h"

namespace velmora {

std::optional<std::string> WindowSaveUi::ExecuteSaveDialog() {
    // The dialog keeps the chosen name and offers it again at the next save.
    if (!form1_.SaveDialog1().Execute(&form1_.Window())) return std::nullopt;
    return form1_.SaveDialog1().FileName();
}

void WindowSaveUi::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    // The caption is a texture's destination, the game's folder and a name from the
    // mesh; the text may name textures as the mesh does.
    boxes_.Show(&form1_.Window(), text, caption,
                icon == MessageIcon::Error ? MessageBoxes::Icon::Error : MessageBoxes::Icon::Warning,
                TTextKind::Name);
}

}  // namespace velmora
