/*
 * Decodes the worker's answers through a caller-supplied receive function, which alone knows about
 * pipes and deadlines. The calls must follow the order of the stream: the greeting once, then a
 * status byte for each request, then ReadEncoded after a successful encode. Each length is checked
 * before it sizes a buffer or is handed on.
 */
#include "files/WorkerReplies.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/ImageWorkerProtocol.h"

namespace velmora::imageworker {

bool ReadGreeting(const ReceiveBytes& receive) {
    unsigned char greeting[sizeof kGreeting] = {};
    return receive(greeting, sizeof greeting) && std::memcmp(greeting, kGreeting, sizeof greeting) == 0;
}

Reply ReadReply(const ReceiveBytes& receive) {
    unsigned char status = kFailure;
    if (!receive(&status, 1)) return Reply::Broken;
    if (status == kSuccess) return Reply::Success;
    if (status == kFailure) return Reply::Failure;
    return Reply::Broken;
}

bool ReadEncoded(const ReceiveBytes& receive, std::vector<unsigned char>& bytes, std::size_t sharedSize,
                 EncodedFile& file) {
    file = EncodedFile();
    std::uint64_t size = 0;
    if (!receive(&size, sizeof size)) return false;
    // One bit of the size marks a file in the shared block; it is cleared before the limits are
    // checked. No file bytes follow, and `bytes` keeps its old content.
    if ((size & kInSharedBlock) != 0) {
        size &= ~kInSharedBlock;
        if (size > sharedSize || size > kMaxEncodedSize) return false;
        file.inSharedBlock = true;
        file.size = static_cast<std::size_t>(size);
        return true;
    }
    if (size > kMaxEncodedSize) return false;
    // Beyond an ordinary texture, grown as the bytes arrive, so that a size the
    // worker only claims costs nothing.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    constexpr std::uint64_t kReservedAtOnce = std::uint64_t{256} << 20;
    bytes.clear();
    if (size <= kReservedAtOnce) bytes.reserve(static_cast<std::size_t>(size));
    while (bytes.size() < size) {
        const std::size_t done = bytes.size();
        // A file of 2.5 MiB arrives as 1, 1 and 0.5 MiB. After a failed receive `bytes` holds a
        // partial file.
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
        bytes.resize(done + part);
        if (!receive(bytes.data() + done, part)) return false;
    }
    file.size = bytes.size();
    return true;
}

}  // namespace velmora::imageworker
