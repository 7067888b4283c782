#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace velmora::imageworker {

// How the program reads what its image worker answers (see ImageWorkerProtocol.h).
// The worker is outside code: whatever it sends, these read no more than they
// may and never trust a length it claims.

// Fills the buffer with the next count bytes from the worker; false when they do
// not come (the worker ended, the time ran out).
using ReceiveBytes = std::function<bool(void* buffer, std::size_t count)>;

// Whether the worker opens with the greeting of this protocol.
bool ReadGreeting(const ReceiveBytes& receive);

enum class Reply {
    Success,
    Failure,  // the image library failed
    Broken,   // no status byte, or one of no meaning: the worker is not to be trusted
};
Reply ReadReply(const ReceiveBytes& receive);

// The rest of a successful kEncode answer: the encoded file, read into bytes, or
// the size of the file that the worker put into the shared block of sharedSize
// bytes (sharedSize 0: the worker has none). False for a broken answer: a length
// above kMaxEncodedSize or the block's size, or fewer bytes than it says.
struct EncodedFile {
    bool inSharedBlock = false;  // else in bytes
    std::size_t size = 0;
};
bool ReadEncoded(const ReceiveBytes& receive, std::vector<unsigned char>& bytes, std::size_t sharedSize,
                 EncodedFile& file);

}  // namespace velmora::imageworker
