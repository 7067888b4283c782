#include "files/WorkerCodec.h"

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
// Room for the bitmap of a 4096 by 4096 texture of 32 bits and its header. Its
// pages are taken only as far as files fill it.
constexpr std::size_t kSharedBlockSize = (std::size_t{64} << 20) + 4096;

}  // namespace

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
    ShareBlock(deadline);
    return worker_.IsRunning();
}

// Each worker gets a block of its own: the name of the last one is forgotten.
// Without one, encoded files come through the pipe.
void WorkerCodec::ShareBlock(Clock::time_point deadline) {
    shared_ = SharedMemory::Create(kSharedBlockSize);
    if (!shared_.IsOpen()) return;
    const std::uint64_t size = shared_.Size();
    const unsigned char command = protocol::kShare;
    const std::string& name = shared_.Name();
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
    shared_.ForgetName();
    if (!mapped) shared_ = SharedMemory();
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

bool WorkerCodec::LoadImage(const std::string& path) {
    const auto deadline = Clock::now() + limits_.perOperation;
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
    return Ask(protocol::kLoad, native, deadline);
}

bool WorkerCodec::LoadImageBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    const auto deadline = Clock::now() + limits_.perOperation;
    if (bytes.empty() || bytes.size() > protocol::kMaxEncodedSize) return false;
    return Ask(protocol::kLoadBytes, name, deadline, &bytes);
}

bool WorkerCodec::SaveImage(const std::string& path) {
    const auto deadline = Clock::now() + limits_.perOperation;
    saved_ = {};
    // An ordinary texture's buffer is kept for the next one; a huge one is not.
    if (encoded_.capacity() > kKeptBufferSize) encoded_ = std::vector<unsigned char>();
    if (!Ask(protocol::kEncode, ExtractFileExt(path, NativePathStyle()), deadline) ||
        !ReceiveEncoded(deadline)) {
        saved_ = {};
        return false;
    }
    try {
        WriteNewFile(path, saved_.data(), saved_.size());
    } catch (const Error&) {
        saved_ = {};
        return false;
    }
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
