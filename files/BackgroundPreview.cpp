/*
 * Reads textures away from the window's thread and shows the results on it. Show numbers a request
 * and leaves it in the single pending_ slot; the dispatcher thread hands it to a lane, whose
 * thread runs the read against a Recording instead of the real view. The recording is posted back,
 * and Finish replays it only if its number is still the latest. State used by several threads is
 * guarded by mutex_, while latest_, awaiting_ and unreadable_ belong to the window's thread and
 * need no lock.
 */
#include "files/BackgroundPreview.h"

#include <algorithm>
#include <new>
#include <utility>

#include "files/PictureFile.h"
#include "platform/Error.h"

namespace velmora {

namespace {

// The line feeds keep the parts apart: path "ab" with entry "c" and path "a" with entry "bc" would
// otherwise give the same key.
std::string LocationKey(const TextureLocation& found) {
    return std::to_string(static_cast<int>(found.kind)) + '\n' + found.path + '\n' + found.entry;
}

}  // namespace

// What a read did to the view, done again on the window's thread in the same
// order: a picture file is read while it still exists, and an error raised on the
// way is raised again at the same step.
class BackgroundPreview::Recording : public PreviewView {
  public:
    void SetPictureVisible(bool visible) override { steps_.push_back({Step::Visible, visible, {}, {}}); }
    void SetStatusText(const std::string& text) override {
        steps_.push_back({Step::Status, false, text, {}});
    }
    void LoadPicture(const std::string& path) override {
        std::vector<unsigned char> bytes;
        try {
            bytes = ReadPictureFile(path);
        } catch (const Error& error) {
            // Read adds no step for an Error it catches, so the failure has to be recorded here
            // before it is passed on to end the read.
            Fail(error.what());
            throw;
        }
        steps_.push_back({Step::Picture, false, {}, std::move(bytes)});
    }
    // The span belongs to the caller and may be gone by the time of the replay, so the bytes are
    // copied; KeepBitmap takes over the buffer instead.
    void ShowBitmap(std::span<const unsigned char> bitmap) override {
        steps_.push_back(
            {Step::Picture, false, {}, std::vector<unsigned char>(bitmap.begin(), bitmap.end())});
    }
    void KeepBitmap(std::vector<unsigned char>& bitmap) override {
        steps_.push_back({Step::Picture, false, {}, std::move(bitmap)});
        // A moved-from vector has no promised content; this leaves the caller a definitely empty
        // one.
        bitmap = std::vector<unsigned char>();
    }
    void Fail(const std::string& message) { steps_.push_back({Step::Failure, false, message, {}}); }

    // Meant to run once per recording, because KeepBitmap gets each buffer by mutable reference
    // and may take it. A Failure step throws, so no step after it is replayed.
    void ReplayOn(PreviewView& view) {
        for (Step& step : steps_) {
            switch (step.kind) {
                case Step::Visible:
                    view.SetPictureVisible(step.visible);
                    break;
                case Step::Status:
                    view.SetStatusText(step.text);
                    break;
                case Step::Picture:
                    view.KeepBitmap(step.bytes);
                    break;
                case Step::Failure:
                    throw Error(step.text);
            }
        }
    }

  private:
    // `visible` counts only for Visible, `text` for Status and Failure, and `bytes` for Picture.
    struct Step {
        enum Kind { Visible, Status, Picture, Failure } kind;
        bool visible;
        std::string text;
        std::vector<unsigned char> bytes;
    };
    std::vector<Step> steps_;
};

BackgroundPreview::BackgroundPreview(CodecMaker makeCodec, FileServices& files, PreviewView& view,
                                     PostToWindow post, Timing timing)
    : makeCodec_(std::move(makeCodec)), files_(files), view_(view), post_(std::move(post)), timing_(timing) {
    // With no lane at all a pending request would never be started. This is settled before the
    // dispatcher starts, since that thread reads timing_.
    timing_.lanes = std::max<std::size_t>(timing_.lanes, 1);
    dispatcher_ = std::thread([this] { Dispatch(); });
}

// Posted tasks hold their own reference to the alive flag and test it before touching this object,
// so those that run after destruction do nothing. This relies on destruction happening on the
// window's thread, where the tasks run too.
BackgroundPreview::~BackgroundPreview() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    // The dispatcher is joined first because it alone adds lanes; after that lanes_ can be walked
    // without the lock.
    dispatcher_.join();
    for (const auto& lane : lanes_) lane->thread.join();
}

bool BackgroundPreview::KnownUnreadable(const TextureLocation& found) const {
    return unreadable_.count(LocationKey(found)) != 0;
}

void BackgroundPreview::Forget() {
    // A read already running is not stopped; its number no longer matches, so its result is
    // dropped when it arrives.
    ++latest_;
    awaiting_ = false;
    std::lock_guard lock(mutex_);
    pending_.reset();
    noticeDue_.reset();
}

void BackgroundPreview::ShowAtOnce(const char* status) {
    // Comes first so that a read still under way cannot replace this status later.
    Forget();
    view_.SetPictureVisible(false);
    view_.SetStatusText(status);
    if (OnShown) OnShown();
}

void BackgroundPreview::Show(const TextureLocation& found, const std::string& tempDir) {
    if (found.kind == TextureLocation::Kind::Nowhere) return ShowAtOnce(kImageNotFoundText);
    if (KnownUnreadable(found)) return ShowAtOnce(kImageLoadErrorText);
    Request request{++latest_, found, std::nullopt, tempDir};
    if (found.kind == TextureLocation::Kind::Archive) {
        // The game's data is the window's: its entry is read here, the rest there.
        try {
            // Without game data entryBytes stays empty, which ends in the same load error as a
            // failed read.
            if (gameData_ != nullptr) request.entryBytes = gameData_->ReadEntry(found);
        } catch (const Error&) {
        }
        if (!request.entryBytes) return ShowAtOnce(kImageLoadErrorText);
    }
    awaiting_ = true;
    {
        // A request still waiting is overwritten, so only the newest is read: if 4, 5 and 6 arrive
        // while a lane is held back, 4 and 5 never start. The notice time counts from the
        // selection, not from the start of the read.
        std::lock_guard lock(mutex_);
        noticeId_ = request.id;
        noticeDue_ = Clock::now() + timing_.readingShownAfter;
        pending_ = std::move(request);
    }
    // Dispatcher and lanes wait on the same condition variable, so waking just one could wake a
    // lane that has nothing to do.
    wake_.notify_all();
}

// Hands the newest request to a lane that is free, once no read has run for less
// than the time after which it counts as stuck; says when a read takes long.
void BackgroundPreview::Dispatch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        const Clock::time_point now = Clock::now();
        // The earliest moment at which something changes without a wake-up: the notice falling due
        // or a read becoming stuck.
        std::optional<Clock::time_point> next;
        const auto wakeAt = [&next](Clock::time_point at) { next = next ? std::min(*next, at) : at; };
        if (noticeDue_ && *noticeDue_ <= now) {
            noticeDue_.reset();
            // mutex_ is held here, so post_ must not wait for the window's thread, which may
            // itself be waiting for the lock in Show.
            post_([alive = alive_, this, id = noticeId_] {
                if (*alive) StillReading(id);
            });
        } else if (noticeDue_) {
            wakeAt(*noticeDue_);
        }
        if (pending_) {
            Lane* free = nullptr;
            bool young = false;
            for (const auto& lane : lanes_) {
                if (!lane->busy) {
                    if (free == nullptr) free = lane.get();
                } else if (now - lane->started < timing_.stuckAfter) {
                    // One recent read holds back the request even if another lane is free. With a
                    // limit of 500 ms, a read begun 200 ms ago makes the dispatcher look again in
                    // 300 ms. When every allowed lane is busy and stuck, the request waits until
                    // one finishes and notifies.
                    young = true;
                    wakeAt(lane->started + timing_.stuckAfter);
                }
            }
            if (!young && free == nullptr && lanes_.size() < timing_.lanes) {
                // Lanes are held by pointer so that their addresses survive growth of lanes_; each
                // thread keeps a reference to its own.
                auto lane = std::make_unique<Lane>();
                lane->number = lanes_.size();
                free = lane.get();
                lanes_.push_back(std::move(lane));
                free->thread = std::thread([this, free] { Read(*free); });
            }
            if (!young && free != nullptr) {
                free->job = std::move(pending_);
                // Moving from an optional leaves it engaged, so without the reset the same request
                // would look pending again.
                pending_.reset();
                // Set here rather than by the lane's thread, so the next pass sees the lane as
                // taken even before that thread wakes.
                free->busy = true;
                free->started = now;
                wake_.notify_all();
            }
        }
        if (next) {
            wake_.wait_until(lock, *next);
        } else {
            wake_.wait(lock);
        }
    }
}

void BackgroundPreview::Read(Lane& lane) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || lane.job.has_value(); });
        // Going away: a read handed over but not begun is not begun.
        if (stop_) return;
        Request request = std::move(*lane.job);
        lane.job.reset();
        // The read runs without the lock, so the window and the dispatcher can go on however long
        // it takes.
        lock.unlock();

        auto recording = std::make_shared<Recording>();
        bool timedOut = false;
        try {
            // Made on the lane's own thread at its first read and kept for later ones; if making
            // it throws, the next read tries again.
            if (!lane.codec) lane.codec = makeCodec_();
            TexturePreview preview(*lane.codec, files_, *recording);
            // A read beside a stuck one must not meet its preview file.
            if (lane.number > 0) {
                preview.SetPreviewFileName("temp" + std::to_string(lane.number) + ".bmp");
            }
            preview.Show(request.found, request.tempDir, request.entryBytes ? &*request.entryBytes : nullptr);
            timedOut = lane.codec->TimedOut();
        } catch (const Error&) {
            // Recorded where it was raised.
        } catch (const std::bad_alloc&) {
            recording->Fail("Out of memory");
        } catch (const std::exception& error) {
            recording->Fail(error.what());
        }
        // Posted after the lock was released, and before the lane is marked free. The recording is
        // shared because std::function needs a copyable callable.
        post_([alive = alive_, this, id = request.id, recording, timedOut, key = LocationKey(request.found)] {
            if (*alive) Finish(id, *recording, timedOut, key);
        });

        lock.lock();
        lane.busy = false;
        // Wakes the dispatcher, which may hold a request that was waiting for this lane.
        wake_.notify_all();
    }
}

void BackgroundPreview::StillReading(std::uint64_t id) {
    // The notice may arrive after its read was shown or superseded, and must then not hide the
    // newer picture.
    if (id != latest_ || !awaiting_) return;
    view_.SetPictureVisible(false);
    view_.SetStatusText(kReadingTextureText);
}

void BackgroundPreview::Finish(std::uint64_t id, Recording& recording, bool timedOut,
                               const std::string& key) {
    // Noted before the number is checked, so a texture that timed out is remembered even if the
    // user has moved on.
    if (timedOut) unreadable_.insert(key);
    if (id != latest_ || !awaiting_) return;
    // Cleared before the replay, so Reading() is already false when OnShown runs and a new Show
    // made from there is not undone.
    awaiting_ = false;
    {
        std::lock_guard lock(mutex_);
        noticeDue_.reset();
    }
    // OnShown runs also when the picture fails and its error goes to the report.
    struct Shown {
        BackgroundPreview& self;
        // Runs while an Error from the replay is passing through as well. A destructor is noexcept
        // by default, so an exception leaving OnShown here would end the program.
        ~Shown() {
            if (self.OnShown) self.OnShown();
        }
    } shown{*this};
    recording.ReplayOn(view_);
}

}  // namespace velmora
