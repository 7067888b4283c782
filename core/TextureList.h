#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/MeshImage.h"

namespace velmora {

// The value is also the index of the row's icon.
enum TTextureState : std::int32_t { tsUnchanged = 0, tsRenamed = 1, tsBadLength = 2 };

// A name of a texture entry, read as a std::string_view. It keeps the bytes it
// views alive itself, so it stays valid whatever later happens to the list it
// came from or to the mesh image (a save patches the image in place). The names
// a list is built with view one copy of the mesh's name bytes that the whole
// list shares; a name the user typed is a text of its own.
class TextureName {
  public:
    TextureName() = default;
    // A copy of the text, owned by this name alone.
    explicit TextureName(std::string_view text);
    // A stretch of bytes shared with other names; `view` lies inside `*bytes`.
    TextureName(std::shared_ptr<const std::string> bytes, std::string_view view)
        : bytes_(std::move(bytes)), view_(view) {}

    operator std::string_view() const { return view_; }
    std::string_view View() const { return view_; }
    const char* data() const { return view_.data(); }
    std::size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }

    friend bool operator==(const TextureName& a, const TextureName& b) { return a.view_ == b.view_; }
    friend bool operator==(const TextureName& a, std::string_view b) { return a.view_ == b; }

  private:
    std::shared_ptr<const std::string> bytes_;
    std::string_view view_;
};

struct TTextureEntry {
    TextureName Name;      // the name the texture is to have
    TextureName OrigName;  // the name found in the mesh
    std::int32_t RecordOffset = 0;
    TTextureState State = tsUnchanged;
};

// The texture list of the loaded mesh, in file order, with at most one selected
// entry and the length indicator of the entry last renamed.
class TextureList {
  public:
    static constexpr int kNoSelection = -1;

    const std::vector<TTextureEntry>& Entries() const { return entries_; }
    std::size_t Count() const { return entries_.size(); }
    const TTextureEntry& operator[](std::size_t index) const { return entries_[index]; }

    int Selected() const { return selected_; }
    // An index outside the list clears the selection.
    void SetSelected(int index);
    const TTextureEntry* SelectedEntry() const;

    const std::string& LengthIndicator() const { return indicator_; }

    void Clear();

  private:
    friend void BuildTextureEntries(TextureList& list, const std::vector<TTextureRef>& refs);
    friend void RenameTexture(TextureList& list, std::string_view text);

    std::vector<TTextureEntry> entries_;
    int selected_ = kNoSelection;
    std::string indicator_ = "OK";
};

// Replaces the entries with one unchanged entry per reference, in the same order;
// no entry is selected afterwards. The entries' names share one copy of the
// bytes the references view, never larger than the stretch of memory they span
// (the mesh image), however often the names overlap.
void BuildTextureEntries(TextureList& list, const std::vector<TTextureRef>& refs);

// The rename rule: gives the selected entry the name typed and sets its state and
// the length indicator. Without a selected entry nothing changes.
void RenameTexture(TextureList& list, std::string_view text);

// True when any entry has a name of the wrong length.
bool HasBadLength(const TextureList& list);

// The entries in tsRenamed, in list order.
std::vector<TTextureEntry> RenamedEntries(const TextureList& list);

// The entries whose name differs from the one found in the mesh (tsRenamed and
// tsBadLength), in list order: what a save treats when names of another length
// are allowed.
std::vector<TTextureEntry> ChangedEntries(const TextureList& list);

// The state a name gives against the name found in the mesh.
TTextureState ClassifyName(std::string_view name, std::string_view origName);

// "OK", "+N" (N bytes missing) or "-N" (N bytes too many).
std::string LengthIndicatorText(std::string_view name, std::string_view origName);

// What the window's status line and velmora-cli say of a file that holds no
// texture record (not a mesh, a cut-off file, another game's mesh).
std::string NoTexturesFoundText(const std::string& file);

}  // namespace velmora

namespace velmora {

// How many entries of the list carry the name found in the mesh `origName`: the
// records that name one texture.
std::size_t RecordsNamed(const TextureList& list, std::string_view origName);

// The rename rule for every record of the selected entry's texture at once: each
// entry with the selected entry's name found in the mesh gets the text typed, and
// the indicator describes the selected entry. The indices of the entries it
// renamed, the selected one included, in list order; none without a selection.
std::vector<int> RenameTextureTogether(TextureList& list, std::string_view text);

}  // namespace velmora
