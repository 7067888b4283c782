#pragma once

#include <cstdint>

namespace velmora::imageworker {

// What the program and its image worker say to each other over the worker's
// standard input and output. Both ends are built together, so numbers travel in
// the machine's own byte order.
//
// The worker begins with kGreeting. Each request is one command byte, a
// std::uint32_t payload length and the payload. Each answer begins with one byte,
// kSuccess or kFailure; a successful kEncode goes on with a std::uint64_t length
// and that many bytes of the encoded file, or, where the length has the bit
// kInSharedBlock set, with nothing: the file then fills the start of the block of
// shared memory that a kShare request gave the worker.

inline constexpr unsigned char kGreeting[8] = {'V', 'L', 'M', 'I', 'W', 0, 0, 1};

// Payload: the native path of a file to read into the current image.
inline constexpr unsigned char kLoad = 'L';
// Payload: the name of a texture held in memory, whose extension tells its format;
// the request goes on with a std::uint64_t length and that many bytes of the texture.
inline constexpr unsigned char kLoadBytes = 'M';
// Payload: the extension (with its ".") naming the format of the encoded current image.
inline constexpr unsigned char kEncode = 'E';
// Payload: the name of a block of shared memory (platform/SharedMemory.h) for the
// encoded files that fit into it; the request goes on with a std::uint64_t size.
// A successful answer means the worker mapped it, in place of any block before;
// a failure leaves the block before in place on both sides.
inline constexpr unsigned char kShare = 'S';

inline constexpr std::uint64_t kInSharedBlock = std::uint64_t{1} << 63;

inline constexpr unsigned char kSuccess = 1;
inline constexpr unsigned char kFailure = 0;

// Paths and extensions are far shorter; a longer payload is a broken request.
inline constexpr std::uint32_t kMaxPayload = 64 * 1024;
// The worker cannot hold more under its memory limit; a longer answer is a lie,
// and a longer texture cannot be read there.
inline constexpr std::uint64_t kMaxEncodedSize = std::uint64_t{1} << 30;

}  // namespace velmora::imageworker
