#include "ui/SaveUi.h"

#include "ui/Form1.h"
#include "ui/Text.h"

namespace velmora {

std::optional<std::string> WindowSaveUi::ExecuteSaveDialog() {
    // The dialog keeps the chosen name and offers it again at the next save.
    if (!form1_.SaveDialog1().Execute(&form1_)) return std::nullopt;
    return form1_.SaveDialog1().FileName();
}

void WindowSaveUi::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    // The caption is a texture's destination: the game's folder and a name from the mesh.
    boxes_.Show(&form1_, QString::fromLatin1(text.c_str()), NameToQString(caption),
                icon == MessageIcon::Error ? MessageBoxes::Icon::Error : MessageBoxes::Icon::Warning);
}

}  // namespace velmora
