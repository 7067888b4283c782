#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/ImageCodec.h"
#include "files/WorkerReplies.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

namespace velmora {

// What the image worker may use.
struct ImageWorkerLimits {
    // Far above what a 4096 by 4096 texture with its mipmaps needs.
    std::uint64_t memoryBytes = std::uint64_t{1} << 30;
    // Reading a texture and writing a picture of it (the preview's bitmap, a save's
    // conversion to TGA, BMP, ...): a damaged texture that makes the library hang
    // is given up after this.
    std::chrono::milliseconds perOperation{20000};
    // A save's conversion to ".dds": the program's own compressor runs over the
    // picture and its chain of mipmaps, in a time that grows with the picture and
    // always ends; a 4096 by 4096 texture takes seconds, several times more on a
    // slow or busy machine, where 20 s would turn a good texture into a copy in its
    // old format. The preview never writes one.
    std::chrono::milliseconds perCompression{180000};
};

// The time an encode into a file of that name's extension may take.
std::chrono::milliseconds EncodeTimeLimit(const ImageWorkerLimits& limits, const std::string& extension);

// The image codec of the program: the image library runs in a worker process,
// started on first use and kept between operations, so the current image lives
// there. A worker that dies, outgrows its memory limit or overruns the time limit
// of an operation is ended; that operation answers false, as a failure of the
// library would, and the next one starts a fresh worker. Files are written by the
// program itself, never over an existing name.
class WorkerCodec final : public ImageCodec {
  public:
    explicit WorkerCodec(std::string workerProgram, ImageWorkerLimits limits = ImageWorkerLimits());
    ~WorkerCodec() override;

    [[nodiscard]] bool LoadImage(const std::string& path) override;
    [[nodiscard]] bool LoadImageBytes(const std::string& name,
                                      const std::vector<unsigned char>& bytes) override;
    [[nodiscard]] bool SaveImage(const std::string& path) override;
    std::span<const unsigned char> LastSaved() const override;
    bool TimedOut() const override { return timedOut_; }

    // How many workers were started so far.
    int WorkersStarted() const noexcept { return workersStarted_; }

  private:
    using Clock = ChildProcess::Clock;

    [[nodiscard]] bool EnsureWorker(Clock::time_point deadline);
    // Sends a request and reads the status byte of its answer; false for a failure
    // of the library and for a worker that misbehaved, which is then ended.
    // A request may carry bytes after its payload (a texture sent in memory).
    [[nodiscard]] bool Ask(unsigned char command, const std::string& payload, Clock::time_point deadline,
                           const std::vector<unsigned char>* body = nullptr);
    // Reads the encoded file of a successful kEncode answer; saved_ then views it.
    [[nodiscard]] bool ReceiveEncoded(Clock::time_point deadline);
    // Gives the worker a block of shared memory for encoded files of that size.
    void ShareBlock(std::size_t fileSize, Clock::time_point deadline);
    imageworker::ReceiveBytes Receiver(Clock::time_point deadline);
    // Notes whether a failed operation ended by its deadline.
    bool Failed(Clock::time_point deadline);

    std::string program_;
    ImageWorkerLimits limits_;
    ChildProcess worker_;
    int workersStarted_ = 0;
    SharedMemory shared_;                   // where the worker puts encoded files that fit
    bool blockRefused_ = false;             // this worker could not be given one
    std::vector<unsigned char> encoded_;    // encoded files that come through the pipe, its buffer reused
    std::span<const unsigned char> saved_;  // what the last save wrote, in one or the other
    bool timedOut_ = false;                 // the last operation ran past its limit
};

// The image worker installed beside the running program.
std::string DefaultImageWorkerProgram();

}  // namespace velmora
