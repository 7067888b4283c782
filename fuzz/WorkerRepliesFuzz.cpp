// Any bytes as what the image worker sends: its greeting, then one answer after
// another, each to a load or an encode request as the first input byte's bits
// say, until the worker is found broken or its bytes run out.
//
// Invariants:
// - nothing is read past what the worker sent;
// - the greeting is taken exactly when it is the protocol's;
// - an answer's status is success or failure only for the bytes 1 and 0;
// - an encoded file is taken only whole and within kMaxEncodedSize, holding the
//   bytes the worker sent after its length;
// - a file said to lie in the shared block is taken only within the block's size.

#include <cstdint>
#include <cstring>
#include <vector>

#include "files/ImageWorkerProtocol.h"
#include "files/WorkerReplies.h"
#include "fuzz/FuzzCheck.h"

namespace protocol = velmora::imageworker;

// The block of shared memory the worker was given, by its size.
constexpr std::uint64_t kSharedSize = 4096;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned requests = data[0];
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    std::size_t at = 0;
    // A worker that ends once its bytes are sent; nothing is read half.
    const protocol::ReceiveBytes receive = [&](void* buffer, std::size_t count) {
        if (count > length - at) {
            at = length;
            return false;
        }
        if (count > 0) std::memcpy(buffer, stream + at, count);
        at += count;
        return true;
    };

    const bool greeted = protocol::ReadGreeting(receive);
    FUZZ_CHECK(greeted == (length >= sizeof protocol::kGreeting &&
                           std::memcmp(stream, protocol::kGreeting, sizeof protocol::kGreeting) == 0));
    if (!greeted) return 0;

    std::vector<unsigned char> bytes;
    for (unsigned answer = 0; at < length; ++answer) {
        const std::uint8_t status = stream[at];
        const protocol::Reply reply = protocol::ReadReply(receive);
        FUZZ_CHECK(reply == (status == protocol::kSuccess   ? protocol::Reply::Success
                             : status == protocol::kFailure ? protocol::Reply::Failure
                                                            : protocol::Reply::Broken));
        if (reply == protocol::Reply::Broken) return 0;
        const bool encode = (requests >> (answer % 8) & 1) != 0;
        if (reply != protocol::Reply::Success || !encode) continue;

        const std::size_t start = at;
        std::uint64_t claimed = 0;
        if (length - start >= sizeof claimed) std::memcpy(&claimed, stream + start, sizeof claimed);
        protocol::EncodedFile file;
        const bool whole = protocol::ReadEncoded(receive, bytes, kSharedSize, file);
        if (length - start >= sizeof claimed && (claimed & protocol::kInSharedBlock) != 0) {
            const std::uint64_t inBlock = claimed & ~protocol::kInSharedBlock;
            FUZZ_CHECK(whole == (inBlock <= kSharedSize));
            if (!whole) return 0;
            FUZZ_CHECK(file.inSharedBlock && file.size == inBlock);
            FUZZ_CHECK(at == start + sizeof claimed);
            continue;
        }
        const bool fits = length - start >= sizeof claimed && claimed <= protocol::kMaxEncodedSize &&
                          claimed <= length - start - sizeof claimed;
        FUZZ_CHECK(whole == fits);
        if (!whole) return 0;
        FUZZ_CHECK(!file.inSharedBlock && file.size == claimed);
        FUZZ_CHECK(bytes.size() == claimed);
        FUZZ_CHECK(claimed == 0 ||
                   std::memcmp(bytes.data(), stream + start + sizeof claimed, bytes.size()) == 0);
        FUZZ_CHECK(at == start + sizeof claimed + bytes.size());
    }
    return 0;
}
