// The texture scan against one memchr for a byte that does not occur, over the
// same buffer: memchr is about the fastest a forward pass over memory can be.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "bench/Bench.h"
#include "core/MeshImage.h"

namespace velmora::bench {
namespace {

// The byte memchr looks for; no buffer holds it. It is not part of the tag, so
// keeping it out changes nothing for the scan.
constexpr std::uint8_t Absent = 0xA5;

std::uint8_t RandomByte(std::mt19937_64& random) {
    const auto byte = static_cast<std::uint8_t>(random());
    return byte == Absent ? std::uint8_t{Absent - 1} : byte;
}

// Random bytes with a texture record of the usual shape about every 2 KiB.
void FillWithPlantedTags(std::uint8_t* bytes, std::size_t size, std::mt19937_64& random) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = RandomByte(random);
    std::uint8_t record[80] = {};
    std::memcpy(record, TextureTag, sizeof TextureTag);
    std::memset(record + 23, 0xFF, 8);  // two references of -1
    record[kExternalFlagOffset] = 1;
    const char name[] = "textures\\tx_planted_wood_01.dds";
    const auto length = static_cast<std::uint8_t>(sizeof name - 1);
    record[NameLengthOffset] = length;
    std::memcpy(record + NameOffset, name, length);
    const std::size_t recordSize = NameOffset + length;
    for (std::size_t at = 0; at + 2048 <= size; at += 2048) {
        std::memcpy(bytes + at + random() % (2048 - recordSize), record, recordSize);
    }
}

// Random bytes, every other one of them 0x0F: the tag's first byte everywhere.
void FillDense0F(std::uint8_t* bytes, std::size_t size, std::mt19937_64& random) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = (random() & 1) != 0 ? 0x0F : RandomByte(random);
}

// Real meshes one after the other, repeated until the buffer is full.
bool FillWithCorpus(std::uint8_t* bytes, std::size_t size, const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".nif") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::uint8_t> all;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (all.empty()) return false;
    std::replace(all.begin(), all.end(), Absent, static_cast<std::uint8_t>(Absent - 1));
    for (std::size_t done = 0; done < size;) {
        const std::size_t part = std::min(all.size(), size - done);
        std::memcpy(bytes + done, all.data(), part);
        done += part;
    }
    return true;
}

enum class Content { PlantedTags, Dense0F, Corpus };

// Built once per benchmark instance and shared by the scan and memchr runs, so
// neither run pays for filling it.
std::shared_ptr<TMeshImage> MakeImage(Content content, std::size_t size, const Options& options) {
    auto image = std::make_shared<TMeshImage>();
    image->MeshBytes.assign(size + MeshSpareBytes, 0);
    image->MeshLength = static_cast<std::int32_t>(size);
    std::mt19937_64 random(size);
    switch (content) {
        case Content::PlantedTags:
            FillWithPlantedTags(image->MeshBytes.data(), size, random);
            break;
        case Content::Dense0F:
            FillDense0F(image->MeshBytes.data(), size, random);
            break;
        case Content::Corpus:
            if (!FillWithCorpus(image->MeshBytes.data(), size, options.corpusDir)) return nullptr;
            break;
    }
    return image;
}

}  // namespace

void RegisterScanBenchmarks(Suite& suite) {
    const Options& options = suite.Settings();
    struct Kind {
        Content content;
        const char* name;
        const char* label;
    };
    const Kind kinds[] = {{Content::PlantedTags, "tags", "tags every 2 KiB"},
                          {Content::Dense0F, "dense0f", "dense 0x0F"},
                          {Content::Corpus, "corpus", "corpus meshes"}};
    for (const Kind& kind : kinds) {
        if (kind.content == Content::Corpus && options.corpusDir.empty()) {
            std::fprintf(stderr, "scan of corpus meshes skipped: no corpus folder given\n");
            continue;
        }
        for (const std::size_t size : {std::size_t{1} << 20, std::size_t{64} << 20}) {
            const auto image = MakeImage(kind.content, size, options);
            if (image == nullptr) {
                std::fprintf(stderr, "scan of corpus meshes skipped: no .nif file in %s\n",
                             options.corpusDir.c_str());
                break;
            }
            if (std::memchr(image->MeshBytes.data(), Absent, size) != nullptr) std::abort();
            const std::string suffix =
                std::string("/") + kind.name + "/" + std::to_string(size >> 20) + "MiB";
            const std::string scan = "Scan" + suffix;
            const std::string memchr = "Memchr" + suffix;
            suite.AddGroup({{scan,
                             [image] {
                                 auto refs = FindTextureRecords(*image);
                                 KeepAlive(refs.data());
                                 return true;
                             }},
                            {memchr, [image, size] {
                                 const void* hit = std::memchr(image->MeshBytes.data(), Absent, size);
                                 KeepAlive(hit);
                                 return hit == nullptr;
                             }}});
            suite.AddRatio({"texture scan, " + std::string(kind.label) + ", " + SizeLabel(size) +
                                ": throughput against memchr",
                            scan, memchr, Ratio::Kind::Throughput, 0.6});
        }
    }
}

}  // namespace velmora::bench
