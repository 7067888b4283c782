#include "ui/Application.h"

#include "platform/NativePath.h"
#include "ui/ErrorGuard.h"
#include "ui/SavedStatus.h"
#include "ui/controls/ShownName.h"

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
      Form2(services, &Form1.Window()),
      Form3(services.toolkit, &Form1.Window()),
      saveUi_(Form1, services.messageBoxes),
      save_(
          Form1.MeshImage(), Form1.Textures(), [this] { return LiveSearchPathInputs(); }, services.codec,
          services.files),
      previewPane_(Form1.Label1, Form1.Image1, [this] { return Form1.SharedNameNote(); }),
      preview_(services.codec, services.files, previewPane_),
      services_(services),
      gameData_(ReadGameDataSourcesGuarded(services)) {
    preview_.SetGameData(&gameData_);
    save_.SetGameData(&gameData_);
    Form1.SetOptionsWindow(&Form2.Window());
    Form1.SetReadmeWindow(&Form3.Window());
    save_.AllowAnyLength([this] { return Form2.AnyLength(); });
    Form1.SetSaveWorkflow([this] {
        RefreshGameData();
        const std::optional<SaveReport> report = save_.SaveAs(saveUi_, Form1.OpenDialog1().FileName());
        if (!report) return;
        // The mesh is written with the names the list shows: they are saved.
        Form1.SaveDone();
        Form1.Label1->SetCaption(SavedStatusText(Form1.SaveDialog1().FileName(), *report));
    });
    Form1.SetPreviewRefresh([this] { RefreshPreview(); });
    Form1.SetRenameTogether([this] { return Form2.RenameTogether(); });
    Form1.SetTextureLocator([this](const std::string& origName) {
        RefreshGameData();
        return preview_.Locate(origName, LiveSearchPathInputs());
    });
    if (services.previewCodecs) {
        // What a read shows is shown on the window's thread, inside the error guard.
        const auto post = [this, alive = alive_](std::function<void()> task) {
            services_.toolkit.PostFromThread([this, alive, task = std::move(task)] {
                if (*alive) RunGuarded(services_.messageBoxes, &Form1.Window(), task);
            });
        };
        background_ =
            std::make_unique<BackgroundPreview>(services.previewCodecs, services.files, previewPane_, post);
        background_->SetGameData(&gameData_);
        Form1.SetLoadStarting([this] { background_->Forget(); });
    }
    // Said once at start; the places looked at are in the line's tooltip.
    if (const std::string missing = NoGameFoundText(gameData_.Sources()); !missing.empty()) {
        Form1.Label1->SetCaption(missing);
        Form1.Label1->SetHint(PlacesLookedText(gameData_.Sources()));
    }
}

ApplicationWindows::~ApplicationWindows() {
    *alive_ = false;
}

SearchPathInputs ApplicationWindows::LiveSearchPathInputs() const {
    return {Form1.GameDataDir(), Form2.CdSwitch(), Form2.CdPath()};
}

void ApplicationWindows::RefreshGameData() {
    // A damaged archive is named once, when it is first seen so; its textures are left out.
    for (const std::string& message : gameData_.Refresh()) {
        services_.messageBoxes.Show(&Form1.Window(), message, kApplicationTitle, MessageBoxes::Icon::Warning);
    }
}

void ApplicationWindows::RefreshPreview() {
    const TTextureEntry* entry = Form1.Textures().SelectedEntry();
    if (entry == nullptr) return;
    RefreshGameData();
    const TextureLocation found = preview_.Locate(std::string(entry->OrigName), LiveSearchPathInputs());
    // Where the game finds the texture, in the row's original column and tooltip.
    Form1.ShowOriginal(Form1.Textures().Selected(), found);
    if (background_) {
        background_->Show(found, Form2.TempDir());
    } else {
        preview_.Show(found, Form2.TempDir());
    }
}

int RunApplication(AppServices& services, const std::string& meshToOpen) {
    ApplicationWindows windows(services);
    windows.Form1.Window().Show();
    // Once the window is up, so that an error report has it as its owner.
    if (!meshToOpen.empty()) {
        services.toolkit.Post([&windows, &meshToOpen] { windows.Form1.OpenMesh(meshToOpen); });
    }
    return services.toolkit.Run();
}

}  // namespace velmora
