#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/MeshImage.h"

namespace velmora {

// The value is also the index of the row's icon.
enum TTextureState : std::int32_t { tsUnchanged = 0, tsRenamed = 1, tsBadLength = 2 };

struct TTextureEntry {
    std::string Name;      // the name the texture is to have
    std::string OrigName;  // the name found in the mesh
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
    friend void RenameTexture(TextureList& list, const std::string& text);

    std::vector<TTextureEntry> entries_;
    int selected_ = kNoSelection;
    std::string indicator_ = "OK";
};

// Replaces the entries with one unchanged entry per reference, in the same order;
// no entry is selected afterwards.
void BuildTextureEntries(TextureList& list, const std::vector<TTextureRef>& refs);

// The rename rule: gives the selected entry the name typed and sets its state and
// the length indicator. Without a selected entry nothing changes.
void RenameTexture(TextureList& list, const std::string& text);

// True when any entry has a name of the wrong length.
bool HasBadLength(const TextureList& list);

// The entries in tsRenamed, in list order.
std::vector<TTextureEntry> RenamedEntries(const TextureList& list);

// The entries whose name differs from the one found in the mesh (tsRenamed and
// tsBadLength), in list order: what a save treats when names of another length
// are allowed.
std::vector<TTextureEntry> ChangedEntries(const TextureList& list);

// The state a name gives against the name found in the mesh.
TTextureState ClassifyName(const std::string& name, const std::string& origName);

// "OK", "+N" (N bytes missing) or "-N" (N bytes too many).
std::string LengthIndicatorText(const std::string& name, const std::string& origName);

}  // namespace velmora
