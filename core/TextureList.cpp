/*
 * Keeps the editable list of a mesh's texture names: it is built from the scan's references, then
 * changed by renames that act on the selected entry. Building copies the referenced bytes into one
 * shared string, so entries do not depend on the mesh image afterwards. A rename replaces an
 * entry's current name, leaves the name found in the mesh alone, and derives the state and the
 * length indicator from the two. The filters at the end read that state, so they are right only
 * after the rename has set it.
 */
#include "core/TextureList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

namespace velmora {

// Keeps selected_ either at kNoSelection or at a valid index, which is why SelectedEntry and
// RenameTexture index entries_ without a range check. Code that replaces or empties entries_ must
// reset selected_ too.
void TextureList::SetSelected(int index) {
    selected_ = index >= 0 && static_cast<std::size_t>(index) < entries_.size() ? index : kNoSelection;
}

const TTextureEntry* TextureList::SelectedEntry() const {
    return selected_ == kNoSelection ? nullptr : &entries_[static_cast<std::size_t>(selected_)];
}

void TextureList::Clear() {
    entries_.clear();
    selected_ = kNoSelection;
}

// Empty text allocates nothing and leaves a null data pointer. Otherwise the view points into the
// string held by bytes_, not into the argument, so copies of this name stay valid by sharing that
// string.
TextureName::TextureName(std::string_view text) {
    if (text.empty()) return;
    bytes_ = std::make_shared<const std::string>(text);
    view_ = *bytes_;
}

namespace {

// A stretch of memory that one or more names lie in, and where its bytes go in the copy.
struct Stretch {
    const char* from;
    std::size_t size;
    std::size_t at;
};

// How far `to` lies behind `from`; `to` is not before it.
std::size_t Distance(const char* from, const char* to) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(to) -
                                    reinterpret_cast<std::uintptr_t>(from));
}

}  // namespace

void BuildTextureEntries(TextureList& list, const std::vector<TTextureRef>& refs) {
    // Names may overlap (a record can stand inside another's long name): the copy
    // holds each byte of the union of their stretches once.
    std::vector<std::size_t> order(refs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // std::less orders unrelated pointers too, which the built-in < does not promise.
    const std::less<const char*> before;
    const auto byStart = [&](std::size_t a, std::size_t b) {
        return before(refs[a].Name.data(), refs[b].Name.data());
    };
    // The scan's references come in order already.
    if (!std::is_sorted(order.begin(), order.end(), byStart))
        std::stable_sort(order.begin(), order.end(), byStart);

    // With names visited by start address, a new name can overlap only the last stretch. Only that
    // one ever grows, so the `at` of earlier stretches stays right.
    std::vector<Stretch> stretches;
    std::vector<std::size_t> stretchOf(refs.size(), 0);
    std::size_t total = 0;
    for (const std::size_t i : order) {
        const std::string_view name = refs[i].Name;
        if (name.empty()) continue;
        if (!stretches.empty()) {
            Stretch& last = stretches.back();
            const std::size_t offset = Distance(last.from, name.data());
            // A name that merely touches the end of the last stretch (offset equal to its size)
            // opens a new one; only a real overlap is merged.
            if (offset < last.size) {
                // Only the bytes beyond the current end are added. With a stretch of 10 bytes, a
                // name of 8 at offset 6 ends at 14, so total and size each grow by 4; a name of 3
                // at offset 6 adds nothing.
                if (offset + name.size() > last.size) {
                    total += offset + name.size() - last.size;
                    last.size = offset + name.size();
                }
                stretchOf[i] = stretches.size() - 1;
                continue;
            }
        }
        stretches.push_back({name.data(), name.size(), total});
        total += name.size();
        stretchOf[i] = stretches.size() - 1;
    }
    std::string copy(total, '\0');
    for (const Stretch& stretch : stretches)
        std::memcpy(copy.data() + stretch.at, stretch.from, stretch.size);
    // The views below are taken from *bytes after this move, since moving a short string can
    // change the address of its characters.
    const auto bytes = std::make_shared<const std::string>(std::move(copy));

    list.entries_.clear();
    list.entries_.reserve(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const std::string_view name = refs[i].Name;
        TextureName shared;
        // Empty names were given no stretch and their stretchOf is just the initial 0, so they
        // must not look one up; stretches may even be empty.
        if (!name.empty()) {
            const Stretch& stretch = stretches[stretchOf[i]];
            // A name 6 bytes into a stretch that was copied to position 20 starts at 26 in the
            // copy.
            const std::size_t at = stretch.at + Distance(stretch.from, name.data());
            shared = TextureName(bytes, std::string_view(*bytes).substr(at, name.size()));
        }
        list.entries_.push_back({shared, shared, refs[i].RecordOffset, tsUnchanged});
    }
    list.selected_ = TextureList::kNoSelection;
}

// Length is compared in bytes and decides first; only names of equal length can be unchanged or
// renamed. The comparison is exact, so a change of letter case counts as a rename.
TTextureState ClassifyName(std::string_view name, std::string_view origName) {
    if (name.size() != origName.size()) return tsBadLength;
    return name == origName ? tsUnchanged : tsRenamed;
}

// The smaller size is subtracted from the larger, so the unsigned difference cannot wrap. Against
// a name of 12 bytes, 9 bytes give "+3" and 15 give "-3".
std::string LengthIndicatorText(std::string_view name, std::string_view origName) {
    if (name.size() == origName.size()) return "OK";
    if (name.size() < origName.size()) return "+" + std::to_string(origName.size() - name.size());
    return "-" + std::to_string(name.size() - origName.size());
}

void RenameTexture(TextureList& list, std::string_view text) {
    if (list.selected_ == TextureList::kNoSelection) return;
    TTextureEntry& entry = list.entries_[static_cast<std::size_t>(list.selected_)];
    // The name found in the mesh typed again shares its bytes; any other is a copy of its own.
    if (entry.Name != text) entry.Name = entry.OrigName == text ? entry.OrigName : TextureName(text);
    // Worked out afresh even when the name did not change, so typing the mesh's name again brings
    // the entry back to tsUnchanged, and a repeated call still refreshes the indicator.
    entry.State = ClassifyName(entry.Name, entry.OrigName);
    list.indicator_ = LengthIndicatorText(entry.Name, entry.OrigName);
}

bool HasBadLength(const TextureList& list) {
    return std::any_of(list.Entries().begin(), list.Entries().end(),
                       [](const TTextureEntry& entry) { return entry.State == tsBadLength; });
}

// The copied entries share ownership of their name bytes, so the result stays usable after the
// list is cleared or rebuilt.
std::vector<TTextureEntry> RenamedEntries(const TextureList& list) {
    std::vector<TTextureEntry> renamed;
    std::copy_if(list.Entries().begin(), list.Entries().end(), std::back_inserter(renamed),
                 [](const TTextureEntry& entry) { return entry.State == tsRenamed; });
    return renamed;
}

std::vector<TTextureEntry> ChangedEntries(const TextureList& list) {
    std::vector<TTextureEntry> changed;
    std::copy_if(list.Entries().begin(), list.Entries().end(), std::back_inserter(changed),
                 [](const TTextureEntry& entry) { return entry.State != tsUnchanged; });
    return changed;
}

std::string NoTexturesFoundText(const std::string& file) {
    return "No textures found in " + file;
}

}  // namespace velmora

namespace velmora {

std::size_t RecordsNamed(const TextureList& list, std::string_view origName) {
    return static_cast<std::size_t>(
        std::count_if(list.Entries().begin(), list.Entries().end(),
                      [origName](const TTextureEntry& entry) { return entry.OrigName == origName; }));
}

std::vector<int> RenameTextureTogether(TextureList& list, std::string_view typed) {
    // The text may view a name that the renaming replaces.
    const std::string text(typed);
    // RenameTexture acts only on the selected entry, so the loop moves the selection along and
    // this index is needed to put it back.
    const int selected = list.Selected();
    const TTextureEntry* entry = list.SelectedEntry();
    if (entry == nullptr) return {};
    // A copy: the entry's own name changes on the way.
    const std::string origName(entry->OrigName);
    std::vector<int> renamed;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        // Matching goes by the name found in the mesh, so an entry that was given a different name
        // earlier on its own is renamed along with the rest.
        if (list[i].OrigName != origName) continue;
        list.SetSelected(static_cast<int>(i));
        RenameTexture(list, text);
        renamed.push_back(static_cast<int>(i));
    }
    // Last the selected one, so the indicator describes it.
    list.SetSelected(selected);
    // The selected entry already has this text from the loop, so this second call leaves its name
    // as it is and only sets the indicator for it.
    RenameTexture(list, text);
    return renamed;
}

}  // namespace velmora
