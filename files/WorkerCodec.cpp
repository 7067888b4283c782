#include "files/WorkerCodec.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/ImageWorkerProtocol.h"
#include "files/WorkerReplies.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"
#include "platform/PathRules.h"

namespace velmora {

namespace protocol = imageworker;

namespace {

constexpr std::size_t kKeptBufferSize = std::size_t{64} << 20;
// The shared block grows in these steps, up to room for the bitmap of a 4096 by
// 4096 texture of 32 bits.
constexpr std::size_t kSharedBlockStep = std::size_t{1} << 20;
constexpr std::size_t kSharedBlockLimit = kKeptBufferSize + kSharedBlockStep;

}  // namespace

std::chrono::milliseconds EncodeTimeLimit(const ImageWorkerLimits& limits, const std::string& extension) {
    return AsciiUpper(extension) == ".DDS" ? std::max(limits.perOperation, limits.perCompression)
                                           : limits.perOperation;
}

WorkerCodec::WorkerCodec(std::string workerProgram, ImageWorkerLimits limits)
    : program_(std::move(workerProgram)), limits_(limits) {}

// Given a moment to end by itself, the worker removes its scratch files.
WorkerCodec::~WorkerCodec() {
    worker_.Finish(Clock::now() + std::chrono::seconds(1));
}

bool WorkerCodec::EnsureWorker(Clock::time_point deadline) {
    if (worker_.IsRunning()) return true;
    if (!worker_.Start(program_, {}, limits_.memoryBytes)) return false;
    ++workersStarted_;
    // A worker whose library is missing ends before it greets.
    if (!protocol::ReadGreeting(Receiver(deadline))) {
        worker_.Kill();
        return false;
    }
    // A fresh worker has no block: the last one's went with it.
    shared_ = SharedMemory();
    blockRefused_ = false;
    return true;
}

// Encoded files come through the pipe until one has shown how large they are;
// then the worker gets a block of shared memory that holds such a file, and a
// larger block when a larger file comes. The block's memory is taken when it is
// made, so it can never run out under the worker. The block before stays until
// the worker has mapped the new one: where no new block can be made (a small
// /dev/shm) or the worker cannot map it, both sides keep the one they have, files
// that fit it still come through it and larger ones through the pipe.
void WorkerCodec::ShareBlock(std::size_t fileSize, Clock::time_point deadline) {
    if (blockRefused_ || fileSize <= shared_.Size() || fileSize > kSharedBlockLimit) return;
    SharedMemory block =
        SharedMemory::Create((fileSize + kSharedBlockStep - 1) / kSharedBlockStep * kSharedBlockStep);
    // Where the system or the worker gives no larger block, the pipe serves this
    // worker's larger files.
    blockRefused_ = true;
    if (!block.IsOpen()) return;
    const std::uint64_t size = block.Size();
    const unsigned char command = protocol::kShare;
    const std::string& name = block.Name();
    const auto length = static_cast<std::uint32_t>(name.size());
    bool mapped = false;
    if (worker_.Send(&command, 1, deadline) && worker_.Send(&length, sizeof length, deadline) &&
        worker_.Send(name.data(), name.size(), deadline) && worker_.Send(&size, sizeof size, deadline)) {
        const protocol::Reply reply = protocol::ReadReply(Receiver(deadline));
        if (reply == protocol::Reply::Broken) worker_.Kill();
        mapped = reply == protocol::Reply::Success;
    } else {
        worker_.Kill();
    }
    block.ForgetName();
    if (mapped) {
        shared_ = std::move(block);
        blockRefused_ = false;
    }
}

protocol::ReceiveBytes WorkerCodec::Receiver(Clock::time_point deadline) {
    return [this, deadline](void* buffer, std::size_t count) {
        return worker_.Receive(buffer, count, deadline);
    };
}

bool WorkerCodec::Ask(unsigned char command, const std::string& payload, Clock::time_point deadline,
                      const std::vector<unsigned char>* body) {
    if (payload.size() > protocol::kMaxPayload || !EnsureWorker(deadline)) return false;
    const auto length = static_cast<std::uint32_t>(payload.size());
    const auto sendBody = [&] {
        const std::uint64_t size = body->size();
        return worker_.Send(&size, sizeof size, deadline) &&
               worker_.Send(body->data(), body->size(), deadline);
    };
    if (worker_.Send(&command, 1, deadline) && worker_.Send(&length, sizeof length, deadline) &&
        worker_.Send(payload.data(), payload.size(), deadline) && (body == nullptr || sendBody())) {
        const protocol::Reply reply = protocol::ReadReply(Receiver(deadline));
        if (reply != protocol::Reply::Broken) return reply == protocol::Reply::Success;
    }
    worker_.Kill();
    return false;
}

bool WorkerCodec::ReceiveEncoded(Clock::time_point deadline) {
    protocol::EncodedFile file;
    if (protocol::ReadEncoded(Receiver(deadline), encoded_, shared_.Size(), file)) {
        saved_ = file.inSharedBlock ? std::span<const unsigned char>(shared_.Data(), file.size)
                                    : std::span<const unsigned char>(encoded_);
        return true;
    }
    worker_.Kill();
    return false;
}

bool WorkerCodec::Failed(Clock::time_point deadline) {
    timedOut_ = Clock::now() >= deadline;
    return false;
}

bool WorkerCodec::LoadImage(const std::string& path) {
    const auto deadline = Clock::now() + limits_.perOperation;
    timedOut_ = false;
    if (path.empty()) return false;
    std::string native;
    try {
        // The worker keeps the folder it started in; the program's current folder
        // decides what a relative name means.
        std::error_code error;
        native = std::filesystem::absolute(ToNativePath(path), error).string();
        if (error) return false;
    } catch (const std::exception&) {
        return false;
    }
    return Ask(protocol::kLoad, native, deadline) || Failed(deadline);
}

bool WorkerCodec::LoadImageBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    const auto deadline = Clock::now() + limits_.perOperation;
    timedOut_ = false;
    if (bytes.empty() || bytes.size() > protocol::kMaxEncodedSize) return false;
    return Ask(protocol::kLoadBytes, name, deadline, &bytes) || Failed(deadline);
}

bool WorkerCodec::SaveImage(const std::string& path) {
    const std::string extension = ExtractFileExt(path, NativePathStyle());
    const auto deadline = Clock::now() + EncodeTimeLimit(limits_, extension);
    timedOut_ = false;
    saved_ = {};
    // An ordinary texture's buffer is kept for the next one; a huge one is not.
    if (encoded_.capacity() > kKeptBufferSize) encoded_ = std::vector<unsigned char>();
    if (!Ask(protocol::kEncode, extension, deadline) || !ReceiveEncoded(deadline)) {
        saved_ = {};
        return Failed(deadline);
    }
    try {
        WriteNewFile(path, saved_.data(), saved_.size());
    } catch (const Error&) {
        saved_ = {};
        return false;
    }
    if (saved_.data() == encoded_.data()) ShareBlock(saved_.size(), deadline);
    return true;
}

std::span<const unsigned char> WorkerCodec::LastSaved() const {
    return saved_;
}

std::string DefaultImageWorkerProgram() {
    // Beside the program in a build tree and in a Windows folder; in an installed
    // tree in the programs' private folder, found from the program's own place so
    // that a relocated tree works too.
    const std::string beside = ProgramBesideThisOne("velmora-imageworker");
    std::error_code error;
    if (std::filesystem::is_regular_file(beside, error)) return beside;
    return ProgramBesideThisOne(VELMORA_WORKER_FROM_PROGRAM "/velmora-imageworker");
}

}  // namespace velmora
