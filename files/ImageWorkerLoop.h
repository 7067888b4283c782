#pragma once

// The image worker's main loop, the same for every codec it runs: the codec runs
// here, in a process of its own, so that a damaged texture that crashes, hangs or
// exhausts it ends this process and not the program. Requests come on standard
// input and answers go to standard output (files/ImageWorkerProtocol.h).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/ImageWorkerProtocol.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

namespace velmora::imageworker {

namespace detail {

inline bool Answer(bool success) {
    const unsigned char status = success ? kSuccess : kFailure;
    return WriteToParent(&status, 1);
}

inline bool AnswerEncoded(const std::vector<unsigned char>& bytes) {
    const std::uint64_t size = bytes.size();
    return Answer(true) && WriteToParent(&size, sizeof size) && WriteToParent(bytes.data(), bytes.size());
}

inline bool AnswerInSharedBlock(std::size_t inBlock) {
    const std::uint64_t size = inBlock | kInSharedBlock;
    return Answer(true) && WriteToParent(&size, sizeof size);
}

}  // namespace detail

// Serves the program until it closes the pipe (0) or sends a broken request (1).
// The codec reads with LoadImage and LoadImageBytes and encodes with
// EncodeImage(extension, bytes, room, inRoom), as DevilCodec and TextureCodec do.
template <typename Codec>
int RunImageWorker(Codec& codec) {
    using detail::Answer;
    if (!WriteToParent(kGreeting, sizeof kGreeting)) return 1;
    std::vector<unsigned char> encoded;  // kept between requests: its pages are mapped already
    std::vector<unsigned char> texture;  // the same for textures sent in memory
    SharedMemory shared;                 // the program's block for encoded files that fit
    for (;;) {
        unsigned char command = 0;
        std::uint32_t length = 0;
        if (!ReadFromParent(&command, 1)) return 0;  // the program is done with us
        if (!ReadFromParent(&length, sizeof length) || length > kMaxPayload) return 1;
        std::string payload(length, '\0');
        if (!ReadFromParent(payload.data(), length)) return 1;
        bool written = false;
        if (command == kLoad) {
            written = Answer(codec.LoadImage(payload));
        } else if (command == kLoadBytes) {
            std::uint64_t size = 0;
            if (!ReadFromParent(&size, sizeof size) || size > kMaxEncodedSize) return 1;
            texture.resize(static_cast<std::size_t>(size));
            if (!ReadFromParent(texture.data(), texture.size())) return 1;
            written = Answer(codec.LoadImageBytes(payload, texture));
            if (texture.capacity() > (std::size_t{64} << 20)) texture = std::vector<unsigned char>();
        } else if (command == kEncode) {
            std::size_t inBlock = 0;
            if (!codec.EncodeImage(payload, encoded, std::span<unsigned char>(shared.Data(), shared.Size()),
                                   inBlock)) {
                written = Answer(false);
            } else {
                written = inBlock > 0 ? detail::AnswerInSharedBlock(inBlock) : detail::AnswerEncoded(encoded);
            }
        } else if (command == kShare) {
            std::uint64_t size = 0;
            if (!ReadFromParent(&size, sizeof size) || size > kMaxEncodedSize) return 1;
            // The block before stays where the new one cannot be mapped: the
            // program keeps it too.
            SharedMemory block = SharedMemory::Open(payload, static_cast<std::size_t>(size));
            const bool mapped = block.IsOpen();
            if (mapped) shared = std::move(block);
            written = Answer(mapped);
        } else {
            return 1;
        }
        if (!written) return 1;
    }
}

}  // namespace velmora::imageworker
