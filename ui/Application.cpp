#include "ui/Application.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include "platform/NativePath.h"
#include "ui/ErrorGuard.h"
#include "ui/Text.h"

// The program's icon lives in this static library; register it before first use.
static void InitAppIconResources() {
    Q_INIT_RESOURCE(resources);
}

namespace velmora {

namespace {

GameDataSources Unread(const std::string& why) {
    GameDataSources sources;
    sources.problems.push_back("The game's settings files cannot be read (" + why + "); they are left out.");
    return sources;
}

// The game's sources as the services read them. Whatever escapes the reading is
// told at the first look-up, and the window starts without those sources.
GameDataSources ReadGameDataSourcesGuarded(const AppServices& services) {
    try {
        return services.readGameDataSources ? services.readGameDataSources() : GameDataSources{};
    } catch (const std::bad_alloc&) {
        return Unread("Out of memory");
    } catch (const std::exception& error) {
        return Unread(error.what());
    }
}

}  // namespace

ApplicationWindows::ApplicationWindows(AppServices& services)
    : Form1(services),
      Form2(services, &Form1),
      Form3(&Form1),
      saveUi_(Form1, services.messageBoxes),
      save_(
          Form1.MeshImage(), Form1.Textures(), [this] { return LiveSearchPathInputs(); }, services.codec,
          services.files),
      previewPane_(Form1.Label1, Form1.Image1),
      preview_(services.codec, services.files, previewPane_),
      services_(services),
      gameData_(ReadGameDataSourcesGuarded(services)) {
    preview_.SetGameData(&gameData_);
    save_.SetGameData(&gameData_);
    Form1.SetOptionsWindow(&Form2);
    Form1.SetReadmeWindow(&Form3);
    save_.AllowAnyLength([this] { return Form2.AnyLength(); });
    Form1.SetSaveWorkflow([this] {
        RefreshGameData();
        (void)save_.SaveAs(saveUi_, Form1.OpenDialog1().FileName());
    });
    Form1.SetPreviewRefresh([this] { RefreshPreview(); });
    // Said once at start; the places looked at are in the line's tooltip.
    if (const std::string missing = NoGameFoundText(gameData_.Sources()); !missing.empty()) {
        previewPane_.SetStatusText(missing);
        Form1.Label1->setToolTip(PathToQString(PlacesLookedText(gameData_.Sources())));
    }
}

SearchPathInputs ApplicationWindows::LiveSearchPathInputs() const {
    return {Form1.GameDataDir(), Form2.CdSwitch(), Form2.CdPath()};
}

void ApplicationWindows::RefreshGameData() {
    // A damaged archive is named once, when it is first seen so; its textures are left out.
    for (const std::string& message : gameData_.Refresh()) {
        services_.messageBoxes.Show(&Form1, PathToQString(message), kApplicationTitle,
                                    MessageBoxes::Icon::Warning);
    }
}

namespace {

// Where the game finds a texture, as a row's tooltip, as this system writes
// paths; an archive entry's name too long for any path is cut as the list cuts it.
QString LocationTip(TextureLocation found) {
    if (found.kind == TextureLocation::Kind::Nowhere) return QStringLiteral("not found");
    const QString cut = ShownNameCut(found.entry);
    found.entry.resize(ShownNameLength(found.entry));
    return PathToQString(DisplayPath(LocationText(found))) + cut;
}

}  // namespace

void ApplicationWindows::RefreshPreview() {
    const TTextureEntry* entry = Form1.Textures().SelectedEntry();
    if (entry == nullptr) return;
    RefreshGameData();
    const TextureLocation found = preview_.Locate(std::string(entry->OrigName), LiveSearchPathInputs());
    const QString where = LocationTip(found);
    if (QTreeWidgetItem* row = Form1.ListView1->topLevelItem(Form1.Textures().Selected())) {
        for (int column = 0; column < Form1.ListView1->columnCount(); ++column)
            row->setToolTip(column, where);
    }
    preview_.Show(found, Form2.TempDir());
}

QIcon ApplicationIcon() {
    InitAppIconResources();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/appicon/%1.png").arg(size), QSize(size, size));
    return icon;
}

int RunApplication(AppServices& services, const std::string& meshToOpen) {
    ApplicationWindows windows(services);
    windows.Form1.show();
    // Once the window is up, so that an error report has it as its owner.
    if (!meshToOpen.empty()) {
        QTimer::singleShot(0, &windows.Form1,
                           [&windows, &meshToOpen] { windows.Form1.OpenMesh(meshToOpen); });
    }
    return QApplication::exec();
}

}  // namespace velmora
