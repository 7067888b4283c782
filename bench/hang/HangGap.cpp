// The window while a texture hangs the image worker: the longest gap in event
// handling, measured by a timer that fires as often as the event loop lets it,
// while the hanging row and a good one are selected in turn. Printed as one line
// for bench/run (goal: at most 50 ms); for comparison, the same with the
// preview reading on the window's thread.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "files/WorkerCodec.h"
#include "platform/FileServices.h"
#include "support/CraftedMesh.h"
#include "support/MemoryRegistry.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtDialogs.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

class NoDialogs : public FileChooser, public MessageBoxes, public FolderBrowser {
  public:
    std::string mesh;
    std::optional<FileDialogAnswer> Choose(TForm*, const FileDialogRequest&) override {
        return FileDialogAnswer{mesh, {}};
    }
    void Show(TForm*, const std::string&, const std::string&, Icon, TTextKind) override {}
    Answer AskToSave(TForm*, const std::string&, const std::string&) override { return Answer::Discard; }
    std::optional<std::string> BrowseForFolder(TForm*, const std::string&) override { return std::nullopt; }
};

// The longest gap between two turns of the event loop, in milliseconds, over
// `span`, while the rows are selected in turn every 100 ms.
double LongestGap(bool offThread, std::chrono::milliseconds span, std::chrono::milliseconds workerLimit,
                  const fs::path& folder, bool selecting = true) {
    NoDialogs dialogs;
    dialogs.mesh = (folder / "hang.nif").string();
    test::MemoryRegistry registry;
    QtToolkit toolkit;
    const ImageWorkerLimits limits{std::uint64_t{1} << 30, workerLimit};
    WorkerCodec codec(VELMORA_SLEEPING_WORKER, limits);
    AppServices services{dialogs,
                         dialogs,
                         dialogs,
                         registry,
                         [&folder] { return (folder / "Data Files").string(); },
                         [&folder] { return (folder / "temp").string() + "/"; },
                         [] {},
                         codec,
                         SystemFileServices(),
                         [] { return GameDataSources(); },
                         toolkit};
    if (offThread) {
        services.previewCodecs = [limits] {
            return std::make_unique<WorkerCodec>(VELMORA_SLEEPING_WORKER, limits);
        };
    }
    double longest = 0;
    {
        ApplicationWindows windows(services);
        QWidget* form = QtWindowOf(&windows.Form1.Window());
        form->show();
        windows.Form1.OpenMesh(dialogs.mesh);
        auto* list = dynamic_cast<QTreeWidget*>(windows.Form1.ListView1);
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, static_cast<double>(now - last) / 1e6);
            last = now;
        });
        int turn = 0;
        QTimer select;
        select.setInterval(100);
        QObject::connect(&select, &QTimer::timeout, [&] {
            // The hanging row first and every other time.
            list->setCurrentItem(list->topLevelItem(turn++ % 2 == 0 ? 1 : 0));
        });
        last = clock.nsecsElapsed();
        tick.start();
        if (selecting) select.start();
        while (clock.elapsed() < span.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tick.stop();
        select.stop();
    }
    return longest;
}

}  // namespace

int main(int argc, char** argv) {
    bool smoke = false;
    for (int i = 1; i < argc; ++i) smoke = smoke || std::strcmp(argv[i], "--smoke") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    test::TempDir folder;
    const fs::path textures = folder.Path() / "Data Files" / "Textures";
    fs::create_directories(textures);
    fs::create_directories(folder.Path() / "temp");
    // The good texture: a small DXT1 picture written in place.
    std::vector<unsigned char> dds(128 + 8, 0);
    const auto put = [&dds](std::size_t at, std::uint32_t value) { std::memcpy(dds.data() + at, &value, 4); };
    std::memcpy(dds.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007);
    put(12, 4);
    put(16, 4);
    put(76, 32);
    put(80, 4);
    std::memcpy(dds.data() + 84, "DXT1", 4);
    test::WriteBytes(textures / "good.dds", dds);
    test::WriteBytes(textures / "hang.dds", dds);
    test::WriteBytes(folder.Path() / "hang.nif", test::TextureRecordsMesh({"good.dds", "hang.dds"}));

    const auto span = smoke ? std::chrono::milliseconds(1500) : std::chrono::milliseconds(6000);
    const double offThread = LongestGap(true, span, std::chrono::milliseconds(3000), folder.Path());
    const double onThread =
        LongestGap(false, std::chrono::milliseconds(1500), std::chrono::milliseconds(1000), folder.Path());
    // The same window left alone: what the machine itself costs.
    const double idle = LongestGap(true, span, std::chrono::milliseconds(3000), folder.Path(), false);
    const bool met = offThread <= 50;
    std::printf(
        "preview, a texture that hangs the image worker: longest gap in event handling (ms): %.1f (%s; "
        "the window left alone: %.1f; read on the window's thread: %.0f)\n",
        offThread, smoke ? "goal <= 50: not judged" : (met ? "goal <= 50: met" : "goal <= 50: MISSED"), idle,
        onThread);
    return 0;
}
