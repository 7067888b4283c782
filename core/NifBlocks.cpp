#include "core/NifBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/NifRecord.h"

namespace velmora {

namespace {

// Reads fields one after the other. A read past the end of the data fails the
// whole block: from then on every read gives 0 and moves nowhere.
class Fields {
  public:
    Fields(const std::uint8_t* bytes, std::int64_t at, std::int64_t end)
        : bytes_(bytes), at_(at), end_(end) {}

    bool Ok() const { return ok_; }
    std::int64_t At() const { return at_; }
    void Fail() { ok_ = false; }

    void Skip(std::int64_t count) {
        if (!ok_ || count < 0 || count > end_ - at_) {
            ok_ = false;
            return;
        }
        at_ += count;
    }

    std::uint8_t U8() {
        if (!Has(1)) return 0;
        return bytes_[at_++];
    }

    std::uint16_t U16() {
        if (!Has(2)) return 0;
        const auto value = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }

    std::uint32_t U32() {
        if (!Has(4)) return 0;
        const std::uint8_t* b = bytes_ + at_;
        at_ += 4;
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }

    // A truth value: 32 bits in files of this age.
    bool Bool() { return U32() != 0; }

    // A string: its length, then its bytes.
    void String() { Skip(U32()); }

    // A list of block references: the count, then 32 bits each.
    void References() { Skip(std::int64_t{U32()} * 4); }

  private:
    bool Has(std::int64_t count) {
        if (ok_ && end_ - at_ >= count) return true;
        ok_ = false;
        return false;
    }

    const std::uint8_t* bytes_;
    std::int64_t at_;
    std::int64_t end_;
    bool ok_ = true;
};

constexpr std::int64_t kFloat = 4;
constexpr std::int64_t kVector3 = 3 * kFloat;
constexpr std::int64_t kVector4 = 4 * kFloat;
constexpr std::int64_t kMatrix3 = 9 * kFloat;
constexpr std::int64_t kReference = 4;

// ---- the parts that many block types share ----

// A name, a reference to extra data, a reference to a controller.
void ObjectNet(Fields& f) {
    f.String();
    f.Skip(2 * kReference);
}

// The bounding volumes the game's reader knows in files of this age; a union
// holds more of them (nested a few deep at most).
void BoundingVolume(Fields& f, int depth) {
    switch (f.U32()) {
        case 0:  // sphere: centre, radius
            f.Skip(kVector3 + kFloat);
            return;
        case 1:  // box: centre, axes, extents
            f.Skip(kVector3 + kMatrix3 + kVector3);
            return;
        case 2:  // capsule: centre, axis, extent, radius
            f.Skip(2 * kVector3 + 2 * kFloat);
            return;
        case 4: {  // union
            if (depth >= 8) break;
            const std::uint32_t count = f.U32();
            for (std::uint32_t i = 0; i < count && f.Ok(); ++i) BoundingVolume(f, depth + 1);
            return;
        }
        default:
            break;
    }
    // Lozenges and half spaces were read differently over the reader's versions;
    // anything else is no volume at all.
    f.Fail();
}

// An object of the scene: flags, translation, rotation, scale, velocity, the
// properties, and a bounding volume where the flag before it says so.
void AvObject(Fields& f) {
    ObjectNet(f);
    f.Skip(2 + kVector3 + kMatrix3 + kFloat + kVector3);
    f.References();
    if (f.Bool()) BoundingVolume(f, 0);
}

void Node(Fields& f) {
    AvObject(f);
    f.References();  // children
    f.References();  // effects
}

void SwitchNode(Fields& f) {
    Node(f);
    f.Skip(4);  // the child shown first
}

void LodNode(Fields& f) {
    SwitchNode(f);
    f.Skip(kVector3);                            // centre
    f.Skip(std::int64_t{f.U32()} * 2 * kFloat);  // near and far of each level
}

void FltAnimationNode(Fields& f) {
    SwitchNode(f);
    f.Skip(kFloat);
}

void SortAdjustNode(Fields& f) {
    Node(f);
    f.Skip(4 + kReference);
}

void Camera(Fields& f) {
    AvObject(f);
    // Frustum (six), viewport (four), level of detail adjustment, the scene.
    f.Skip(11 * kFloat + kReference);
    // The screen polygons: the game's reader takes their count for an unused
    // field and reads none of them, so only a camera without any reads alike.
    if (f.U32() != 0) f.Fail();
}

// A shape: its data and its skin.
void Geometry(Fields& f) {
    AvObject(f);
    f.Skip(2 * kReference);
}

void DynamicEffect(Fields& f) {
    AvObject(f);
    f.References();  // the nodes it affects
}

void Light(Fields& f) {
    DynamicEffect(f);
    f.Skip(kFloat + 3 * kVector3);  // dimmer, ambient, diffuse, specular
}

void PointLight(Fields& f) {
    Light(f);
    f.Skip(3 * kFloat);  // attenuation
}

void SpotLight(Fields& f) {
    PointLight(f);
    f.Skip(2 * kFloat);  // cut-off angle, exponent
}

void TextureEffect(Fields& f) {
    DynamicEffect(f);
    // Projection matrix and translation, filtering, clamping, texture type,
    // coordinate generation, the texture, the clipping plane's switch and plane,
    // two console-only shorts, one unknown short.
    f.Skip(kMatrix3 + kVector3 + 4 + 4 + 4 + 4 + kReference + 1 + kVector4 + 4 + 2);
}

// Vertices, normals, bounds, colours and texture coordinates; gives the number of vertices.
std::int64_t GeometryData(Fields& f) {
    const std::int64_t vertices = f.U16();
    if (f.Bool()) f.Skip(vertices * kVector3);
    if (f.Bool()) f.Skip(vertices * kVector3);
    f.Skip(kVector3 + kFloat);  // bounding sphere
    if (f.Bool()) f.Skip(vertices * kVector4);
    const std::int64_t uvSets = f.U16();
    if (f.Bool()) f.Skip(uvSets * vertices * 2 * kFloat);
    return vertices;
}

void TriShapeData(Fields& f) {
    GeometryData(f);
    f.Skip(2);                             // triangles
    f.Skip(std::int64_t{f.U32()} * 2);     // the points of the triangles
    const std::uint16_t groups = f.U16();  // vertices that share a place
    for (std::uint32_t g = 0; g < groups && f.Ok(); ++g) f.Skip(std::int64_t{f.U16()} * 2);
}

void TriStripsData(Fields& f) {
    GeometryData(f);
    f.Skip(2);  // triangles
    const std::uint16_t strips = f.U16();
    std::int64_t points = 0;
    for (std::uint32_t s = 0; s < strips && f.Ok(); ++s) points += f.U16();
    f.Skip(points * 2);
}

std::int64_t ParticlesData(Fields& f) {
    const std::int64_t vertices = GeometryData(f);
    f.Skip(2 + kFloat + 2);                   // particles, radius, active particles
    if (f.Bool()) f.Skip(vertices * kFloat);  // sizes
    return vertices;
}

void RotatingParticlesData(Fields& f) {
    const std::int64_t vertices = ParticlesData(f);
    if (f.Bool()) f.Skip(vertices * kVector4);  // rotations
}

// ---- keys ----

constexpr std::uint32_t kLinearKeys = 1;
constexpr std::uint32_t kQuadraticKeys = 2;
constexpr std::uint32_t kTbcKeys = 3;
constexpr std::uint32_t kXyzRotations = 4;
constexpr std::uint32_t kConstantKeys = 5;

enum class KeyKind { Plain, Rotation, Morph };

// A group of keys of values of valueSize bytes: their count, the kind of
// interpolation (where there are keys, or always for a morph), then each key's
// time and value, tangents for quadratic keys (none for rotations), tension,
// bias and continuity for TBC keys. Gives the kind of interpolation.
std::uint32_t Keys(Fields& f, std::int64_t valueSize, KeyKind kind) {
    const std::int64_t count = f.U32();
    if (count == 0 && kind != KeyKind::Morph) return 0;
    const std::uint32_t interpolation = f.U32();
    std::int64_t keySize = 0;
    switch (interpolation) {
        case kLinearKeys:
        case kConstantKeys:
            keySize = kFloat + valueSize;
            break;
        case kQuadraticKeys:
            keySize = kFloat + (kind == KeyKind::Rotation ? valueSize : 3 * valueSize);
            break;
        case kTbcKeys:
            keySize = kFloat + valueSize + 3 * kFloat;
            break;
        case kXyzRotations:
            // Rotations about each axis follow as three groups of their own.
            if (kind != KeyKind::Rotation) f.Fail();
            return interpolation;
        default:
            f.Fail();
            return interpolation;
    }
    f.Skip(count * keySize);
    return interpolation;
}

void KeyframeData(Fields& f) {
    if (Keys(f, kVector4, KeyKind::Rotation) == kXyzRotations) {
        f.Skip(4);  // axis order
        for (int axis = 0; axis < 3; ++axis) Keys(f, kFloat, KeyKind::Plain);
    }
    Keys(f, kVector3, KeyKind::Plain);  // translations
    Keys(f, kFloat, KeyKind::Plain);    // scales
}

void MorphData(Fields& f) {
    const std::uint32_t morphs = f.U32();
    const std::int64_t vertices = f.U32();
    f.Skip(1);  // relative targets
    for (std::uint32_t m = 0; m < morphs && f.Ok(); ++m) {
        Keys(f, kFloat, KeyKind::Morph);
        f.Skip(vertices * kVector3);
    }
}

void FloatData(Fields& f) {
    Keys(f, kFloat, KeyKind::Plain);
}

void PosData(Fields& f) {
    Keys(f, kVector3, KeyKind::Plain);
}

void ColorData(Fields& f) {
    Keys(f, kVector4, KeyKind::Plain);
}

void UvData(Fields& f) {
    for (int group = 0; group < 4; ++group) Keys(f, kFloat, KeyKind::Plain);
}

void VisData(Fields& f) {
    f.Skip(std::int64_t{f.U32()} * (kFloat + 1));
}

// ---- textures, pixels, skins ----

void SourceTexture(Fields& f, bool& external) {
    ObjectNet(f);
    external = f.U8() != 0;
    if (external) {
        f.String();  // the file's name
    } else if (f.U8() != 0) {
        f.Skip(kReference);  // the pixels, kept in the mesh
    }
    f.Skip(kRecordTailLength);  // pixel layout, mipmaps, alpha format, static flag
}

void PixelData(Fields& f) {
    // Pixel format: format, four colour masks, bits per pixel, eight bytes to compare.
    f.Skip(4 + 4 * 4 + 4 + 8);
    f.Skip(kReference);  // palette
    const std::int64_t mipmaps = f.U32();
    f.Skip(4);  // bytes per pixel
    f.Skip(mipmaps * 3 * 4);
    f.Skip(f.U32());
}

void Palette(Fields& f) {
    f.Skip(1);
    f.Skip(std::int64_t{f.U32()} * 4);
}

void SkinInstance(Fields& f) {
    f.Skip(2 * kReference);  // data, root
    f.References();          // bones
}

void SkinData(Fields& f) {
    f.Skip(kMatrix3 + kVector3 + kFloat);
    const std::uint32_t bones = f.U32();
    f.Skip(kReference);  // partition
    for (std::uint32_t b = 0; b < bones && f.Ok(); ++b) {
        f.Skip(kMatrix3 + kVector3 + kFloat + kVector3 + kFloat);
        f.Skip(std::int64_t{f.U16()} * (2 + kFloat));  // vertex weights
    }
}

// ---- controllers ----

// The next controller, flags, frequency, phase, start and stop, the target.
void Controller(Fields& f) {
    f.Skip(kReference + 2 + 4 * kFloat + kReference);
}

// A controller with nothing but a reference to its data.
void DataController(Fields& f) {
    Controller(f);
    f.Skip(kReference);
}

void UvController(Fields& f) {
    Controller(f);
    f.Skip(2 + kReference);
}

void GeomMorpherController(Fields& f) {
    Controller(f);
    f.Skip(kReference + 1);
}

void PathController(Fields& f) {
    Controller(f);
    f.Skip(4 + 2 * kFloat + 2 + 2 * kReference);
}

void LookAtController(Fields& f) {
    Controller(f);
    f.Skip(kReference);
}

void FlipController(Fields& f) {
    Controller(f);
    f.Skip(4 + 2 * kFloat);  // texture slot, start time, delay
    f.References();          // the textures
}

void ParticleSystemController(Fields& f) {
    Controller(f);
    // Speeds and directions (six), a direction, colour, size, start and stop,
    // one byte, emit rate, lifetime and its randomness, emit flags, start
    // randomness, the emitter, sixteen unknown bytes.
    f.Skip(6 * kFloat + kVector3 + kVector4 + 3 * kFloat + 1 + 3 * kFloat + 2 + kVector3 + kReference + 16);
    const std::int64_t particles = f.U16();
    f.Skip(2);  // active particles
    f.Skip(particles * (2 * kVector3 + 3 * kFloat + 2 + 2));
    f.Skip(4 + 2 * kReference + 1);  // one unknown, modifiers, colliders, one byte
}

// ---- particle modifiers ----

// The next modifier, the controller.
void Modifier(Fields& f) {
    f.Skip(2 * kReference);
}

void GrowFade(Fields& f) {
    Modifier(f);
    f.Skip(2 * kFloat);
}

void ColorModifier(Fields& f) {
    Modifier(f);
    f.Skip(kReference);
}

void Gravity(Fields& f) {
    Modifier(f);
    f.Skip(2 * kFloat + 4 + 2 * kVector3);  // decay, force, type, position, direction
}

void ParticleRotation(Fields& f) {
    Modifier(f);
    f.Skip(1 + kVector3 + kFloat);
}

void PlanarCollider(Fields& f) {
    Modifier(f);
    f.Skip(kFloat);                                         // bounce
    f.Skip(2 * kFloat + 3 * kVector3 + kVector3 + kFloat);  // extents, position, axes, plane
}

void SphericalCollider(Fields& f) {
    Modifier(f);
    f.Skip(kFloat + kFloat + kVector3);  // bounce, radius, centre
}

// ---- extra data ----

// The next extra data and the size of what follows.
void Extra(Fields& f) {
    f.Skip(kReference + 4);
}

void ExtraData(Fields& f) {
    f.Skip(kReference);
    f.Skip(f.U32());
}

void StringExtraData(Fields& f) {
    Extra(f);
    f.String();
}

void TextKeyExtraData(Fields& f) {
    Extra(f);
    const std::uint32_t keys = f.U32();
    for (std::uint32_t k = 0; k < keys && f.Ok(); ++k) {
        f.Skip(kFloat);
        f.String();
    }
}

void VertWeightsExtraData(Fields& f) {
    Extra(f);
    f.Skip(std::int64_t{f.U16()} * kFloat);
}

// ---- properties ----

void Property(Fields& f) {
    ObjectNet(f);
    f.Skip(2);  // flags
}

void TexturingProperty(Fields& f) {
    Property(f);
    f.Skip(4);  // apply mode
    const std::uint32_t textures = f.U32();
    for (std::uint32_t t = 0; t < textures && f.Ok(); ++t) {
        if (!f.Bool()) continue;
        // The source, clamping, filtering, texture coordinate set, two console-only shorts, one unknown.
        f.Skip(kReference + 4 + 4 + 4 + 2 + 2 + 2);
        if (t == 5) f.Skip(2 * kFloat + 4 * kFloat);  // the bump map's luma and matrix
    }
}

template <std::int64_t Size>
void PropertyWith(Fields& f) {
    Property(f);
    f.Skip(Size);
}

// ---- the types ----

struct BlockType {
    std::string_view name;
    void (*read)(Fields&);
};

// Sorted by name.
constexpr std::array kBlockTypes = {
    BlockType{"AvoidNode", Node},
    BlockType{"NiAlphaController", DataController},
    BlockType{"NiAlphaProperty", PropertyWith<1>},
    BlockType{"NiAmbientLight", Light},
    BlockType{"NiAutoNormalParticles", Geometry},
    BlockType{"NiAutoNormalParticlesData", [](Fields& f) { ParticlesData(f); }},
    BlockType{"NiBSAnimationNode", Node},
    BlockType{"NiBSPArrayController", ParticleSystemController},
    BlockType{"NiBSParticleNode", Node},
    BlockType{"NiBillboardNode", Node},
    BlockType{"NiCamera", Camera},
    BlockType{"NiCollisionSwitch", Node},
    BlockType{"NiColorData", ColorData},
    BlockType{"NiDirectionalLight", Light},
    BlockType{"NiDitherProperty", Property},
    BlockType{"NiExtraData", ExtraData},
    BlockType{"NiFlipController", FlipController},
    BlockType{"NiFloatData", FloatData},
    BlockType{"NiFltAnimationNode", FltAnimationNode},
    BlockType{"NiFogProperty", PropertyWith<kFloat + kVector3>},
    BlockType{"NiGeomMorpherController", GeomMorpherController},
    BlockType{"NiGravity", Gravity},
    BlockType{"NiKeyframeController", DataController},
    BlockType{"NiKeyframeData", KeyframeData},
    BlockType{"NiLODNode", LodNode},
    BlockType{"NiLookAtController", LookAtController},
    BlockType{"NiMaterialColorController", DataController},
    BlockType{"NiMaterialProperty", PropertyWith<4 * kVector3 + 2 * kFloat>},
    BlockType{"NiMorphData", MorphData},
    BlockType{"NiNode", Node},
    BlockType{"NiPalette", Palette},
    BlockType{"NiParticleColorModifier", ColorModifier},
    BlockType{"NiParticleGrowFade", GrowFade},
    BlockType{"NiParticleRotation", ParticleRotation},
    BlockType{"NiParticleSystemController", ParticleSystemController},
    BlockType{"NiParticles", Geometry},
    BlockType{"NiParticlesData", [](Fields& f) { ParticlesData(f); }},
    BlockType{"NiPathController", PathController},
    BlockType{"NiPixelData", PixelData},
    BlockType{"NiPlanarCollider", PlanarCollider},
    BlockType{"NiPointLight", PointLight},
    BlockType{"NiPosData", PosData},
    BlockType{"NiRollController", DataController},
    BlockType{"NiRotatingParticles", Geometry},
    BlockType{"NiRotatingParticlesData", RotatingParticlesData},
    BlockType{"NiSequenceStreamHelper", ObjectNet},
    BlockType{"NiShadeProperty", Property},
    BlockType{"NiSkinData", SkinData},
    BlockType{"NiSkinInstance", SkinInstance},
    BlockType{"NiSortAdjustNode", SortAdjustNode},
    BlockType{"NiSourceTexture", nullptr},  // read on its own: the walk notes the external ones
    BlockType{"NiSpecularProperty", Property},
    BlockType{"NiSphericalCollider", SphericalCollider},
    BlockType{"NiSpotLight", SpotLight},
    BlockType{"NiStencilProperty", PropertyWith<1 + 7 * 4>},
    BlockType{"NiStringExtraData", StringExtraData},
    BlockType{"NiSwitchNode", SwitchNode},
    BlockType{"NiTextKeyExtraData", TextKeyExtraData},
    BlockType{"NiTextureEffect", TextureEffect},
    BlockType{"NiTexturingProperty", TexturingProperty},
    BlockType{"NiTriShape", Geometry},
    BlockType{"NiTriShapeData", TriShapeData},
    BlockType{"NiTriStrips", Geometry},
    BlockType{"NiTriStripsData", TriStripsData},
    BlockType{"NiUVController", UvController},
    BlockType{"NiUVData", UvData},
    BlockType{"NiVertWeightsExtraData", VertWeightsExtraData},
    BlockType{"NiVertexColorProperty", PropertyWith<2 * 4>},
    BlockType{"NiVisController", DataController},
    BlockType{"NiVisData", VisData},
    BlockType{"NiWireframeProperty", Property},
    BlockType{"NiZBufferProperty", Property},
    BlockType{"RootCollisionNode", Node},
};

constexpr bool TypesSorted() {
    for (std::size_t i = 1; i < kBlockTypes.size(); ++i) {
        if (!(kBlockTypes[i - 1].name < kBlockTypes[i].name)) return false;
    }
    return true;
}
static_assert(TypesSorted(), "the block types must stay sorted by name");

const BlockType* FindType(std::string_view name) {
    const auto found =
        std::lower_bound(kBlockTypes.begin(), kBlockTypes.end(), name,
                         [](const BlockType& type, std::string_view n) { return type.name < n; });
    return found != kBlockTypes.end() && found->name == name ? &*found : nullptr;
}

constexpr std::string_view kSourceTexture = "NiSourceTexture";

}  // namespace

bool IsKnownNifBlockType(std::string_view type) {
    return FindType(type) != nullptr;
}

NifBlockWalk WalkNifBlocks(const TMeshImage& image) {
    NifBlockWalk walk;
    const std::int64_t end = image.MeshLength;
    if (end < kNifHeaderLength || image.MeshBytes.size() < static_cast<std::size_t>(end)) return walk;
    const std::uint8_t* bytes = image.MeshBytes.data();
    if (std::memcmp(bytes, kNifHeaderText.data(), kNifHeaderText.size()) != 0) return walk;
    Fields header(bytes, static_cast<std::int64_t>(kNifHeaderText.size()), end);
    if (header.U32() != kNifVersion4002) return walk;
    walk.blockCount = header.U32();

    std::int64_t at = kNifHeaderLength;
    walk.stoppedAt = at;
    for (std::int64_t block = 0; block < walk.blockCount; ++block) {
        Fields f(bytes, at, end);
        const std::uint32_t nameLength = f.U32();
        if (!f.Ok() || nameLength > static_cast<std::uint32_t>(kMaxBlockTypeNameLength) ||
            nameLength > end - f.At()) {
            return walk;
        }
        const std::string_view name(reinterpret_cast<const char*>(bytes + f.At()), nameLength);
        f.Skip(nameLength);
        const BlockType* type = FindType(name);
        if (type == nullptr) return walk;
        bool external = false;
        if (type->read != nullptr) {
            type->read(f);
        } else {
            SourceTexture(f, external);
        }
        if (!f.Ok()) return walk;
        walk.blocks.push_back({static_cast<std::int32_t>(at), type->name});
        if (type->name == kSourceTexture && external)
            walk.externalTextures.push_back(static_cast<std::int32_t>(at));
        at = f.At();
        walk.stoppedAt = at;
    }

    Fields footer(bytes, at, end);
    const std::int64_t roots = footer.U32();
    if (!footer.Ok() || roots * 4 != end - footer.At()) return walk;
    for (std::int64_t r = 0; r < roots; ++r) {
        const auto root = static_cast<std::int32_t>(footer.U32());
        if (root < 0 || root >= walk.blockCount) return walk;
    }
    walk.complete = true;
    return walk;
}

}  // namespace velmora
