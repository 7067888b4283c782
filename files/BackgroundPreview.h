#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/GameData.h"
#include "files/ImageCodec.h"
#include "files/TexturePreview.h"
#include "platform/FileServices.h"

namespace velmora {

// What the status line says while a texture is being read.
inline constexpr const char* kReadingTextureText = " Reading the texture...";

// The preview without a frozen window: each texture is read and converted on a
// thread of its own, with a codec of its own, while the window goes on taking
// input; what the read shows is handed to the window's thread and shown there as
// TexturePreview shows it. The newest selection wins: a read that another one
// superseded shows nothing. A read that takes long leaves its codec to it and the
// next one is read beside it by another codec, so a texture that hangs the image
// library costs only its own read, which its codec ends at its time limit; such a
// texture is then known as unreadable for the rest of the session and shows
// " Image load error" at once.
class BackgroundPreview {
  public:
    using Clock = std::chrono::steady_clock;
    // A codec of the reads' own; called on a reading thread.
    using CodecMaker = std::function<std::unique_ptr<ImageCodec>()>;
    // Runs a task on the window's thread; called from the reading threads.
    using PostToWindow = std::function<void(std::function<void()>)>;

    struct Timing {
        // A read still running after this hides the picture before and says so.
        std::chrono::milliseconds readingShownAfter{250};
        // A read running this long is left to itself; the next is read beside it.
        std::chrono::milliseconds stuckAfter{500};
        // The most reads at once, stuck ones included.
        std::size_t lanes = 3;
    };

    BackgroundPreview(CodecMaker makeCodec, FileServices& files, PreviewView& view, PostToWindow post,
                      Timing timing);
    BackgroundPreview(CodecMaker makeCodec, FileServices& files, PreviewView& view, PostToWindow post)
        : BackgroundPreview(std::move(makeCodec), files, view, std::move(post), Timing()) {}
    BackgroundPreview(const BackgroundPreview&) = delete;
    BackgroundPreview& operator=(const BackgroundPreview&) = delete;
    // Waits for the reads that still run: a stuck one until its codec's limit.
    ~BackgroundPreview();

    // The rest are called on the window's thread.

    // Starts showing what lies at `found` (TexturePreview::Show), in place of any
    // read not shown yet. What needs no codec (nothing found, an archive entry that
    // cannot be read, a texture known unreadable) shows at once.
    void Show(const TextureLocation& found, const std::string& tempDir);
    // No read awaited shows anything any more (a new mesh was loaded).
    void Forget();
    // Whether a read is awaited.
    bool Reading() const { return awaiting_; }
    bool KnownUnreadable(const TextureLocation& found) const;
    // Archive entries are read from it on the window's thread.
    void SetGameData(const GameDataView* gameData) { gameData_ = gameData; }
    // Runs after the awaited read has been shown, its failure reported or not.
    std::function<void()> OnShown;

  private:
    struct Request {
        std::uint64_t id = 0;
        TextureLocation found;
        std::optional<std::vector<unsigned char>> entryBytes;
        std::string tempDir;
    };
    struct Lane {
        std::size_t number = 0;
        std::unique_ptr<ImageCodec> codec;
        std::optional<Request> job;
        bool busy = false;
        Clock::time_point started;
        std::thread thread;
    };
    class Recording;

    void Dispatch();
    void Read(Lane& lane);
    // On the window's thread: what a read made.
    void Finish(std::uint64_t id, Recording& recording, bool timedOut, const std::string& key);
    void StillReading(std::uint64_t id);
    void ShowAtOnce(const char* status);

    CodecMaker makeCodec_;
    FileServices& files_;
    PreviewView& view_;
    PostToWindow post_;
    Timing timing_;
    const GameDataView* gameData_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // The window's thread only.
    std::uint64_t latest_ = 0;
    bool awaiting_ = false;
    std::set<std::string> unreadable_;

    // Shared with the reading threads.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::optional<Request> pending_;
    std::optional<Clock::time_point> noticeDue_;
    std::uint64_t noticeId_ = 0;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::thread dispatcher_;
};

}  // namespace velmora
