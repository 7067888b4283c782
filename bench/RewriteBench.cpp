// Saving a mesh with one texture name of another length against saving it
// unchanged: the rewrite scans the image, walks its blocks, checks the record,
// plans the edits and scans around them, then writes the same blocks straight
// from the image and the edits.

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench/Bench.h"
#include "core/NifRecord.h"

namespace velmora::bench {
namespace {

void Put(std::vector<std::uint8_t>& bytes, const void* data, std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
}

void PutInt32(std::vector<std::uint8_t>& bytes, std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(raw >> shift));
}

// A 4.0.0.2 mesh of three blocks: pixel data of `size` random bytes, one
// texture record, a node; then the footer.
std::shared_ptr<TMeshImage> MakeMesh(std::size_t size, const std::string& name) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 4096 + MeshSpareBytes);
    Put(bytes, kNifHeaderText.data(), kNifHeaderText.size());
    PutInt32(bytes, static_cast<std::int32_t>(kNifVersion4002));
    PutInt32(bytes, 3);
    PutInt32(bytes, 11);
    Put(bytes, "NiPixelData", 11);
    // Pixel format (layout, four masks, bits per pixel, eight bytes to compare),
    // no palette, one mipmap of `size` bytes.
    for (const std::int32_t field : {0, 0xFF, 0xFF00, 0xFF0000, 0, 32, 0, 0, -1, 1, 4})
        PutInt32(bytes, field);
    for (const std::int32_t field : {1024, static_cast<std::int32_t>(size / 4096), 0}) PutInt32(bytes, field);
    PutInt32(bytes, static_cast<std::int32_t>(size));
    std::mt19937_64 random(size);
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
    Put(bytes, TextureTag, sizeof TextureTag);
    PutInt32(bytes, 0);
    PutInt32(bytes, -1);
    PutInt32(bytes, -1);
    bytes.push_back(1);
    PutInt32(bytes, static_cast<std::int32_t>(name.size()));
    Put(bytes, name.data(), name.size());
    for (const std::int32_t field : {5, 1, 3}) PutInt32(bytes, field);
    bytes.push_back(1);
    PutInt32(bytes, 6);
    Put(bytes, "NiNode", 6);
    // No name, no references, no transformation, properties, bounds, children or effects.
    bytes.insert(bytes.end(), 4 + 8 + 2 + 64 + 4 + 4 + 4 + 4, 0);
    PutInt32(bytes, 1);
    PutInt32(bytes, 2);
    auto image = std::make_shared<TMeshImage>();
    image->MeshLength = static_cast<std::int32_t>(bytes.size());
    bytes.resize(bytes.size() + MeshSpareBytes, 0);
    image->MeshBytes.assign(bytes.begin(), bytes.end());
    return image;
}

}  // namespace

void RegisterRewriteBenchmarks(Suite& suite) {
    const std::size_t size = std::size_t{64} << 20;
    const auto image = MakeMesh(size, "tx_wood.dds");
    const std::vector<TTextureRef> records = FindTextureRecords(*image);
    if (records.size() != 1) std::abort();
    const std::int32_t offset = records.front().RecordOffset;
    const std::string path = (Scratch().Path() / "rewrite.nif").string();

    suite.AddGroup(
        {{"Rewrite/64MiB",
          [image, offset, path] {
              const RewriteResult result = RewriteTextureNames(*image, {{offset, "mymod\\tx_wood.dds"}});
              if (result.fault != RecordFault::None) return false;
              WriteRewrittenMesh(*image, result, path);
              return true;
          }},
         {"WriteUnchanged/64MiB", [image, path] {
              WriteMeshImage(*image, path);
              return true;
          }}});
    suite.AddRatio({"mesh save, " + SizeLabel(size) +
                        ": rewrite with one longer name and write, time against writing it unchanged",
                    "Rewrite/64MiB", "WriteUnchanged/64MiB", Ratio::Kind::Time, 1.2});
}

}  // namespace velmora::bench
