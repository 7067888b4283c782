#include "core/TextureList.h"

#include <algorithm>

namespace velmora {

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

void BuildTextureEntries(TextureList& list, const std::vector<TTextureRef>& refs) {
    list.entries_.clear();
    list.entries_.reserve(refs.size());
    for (const TTextureRef& ref : refs) {
        list.entries_.push_back(
            {std::string(ref.Name), std::string(ref.Name), ref.RecordOffset, tsUnchanged});
    }
    list.selected_ = TextureList::kNoSelection;
}

TTextureState ClassifyName(const std::string& name, const std::string& origName) {
    if (name.size() != origName.size()) return tsBadLength;
    return name == origName ? tsUnchanged : tsRenamed;
}

std::string LengthIndicatorText(const std::string& name, const std::string& origName) {
    if (name.size() == origName.size()) return "OK";
    if (name.size() < origName.size()) return "+" + std::to_string(origName.size() - name.size());
    return "-" + std::to_string(name.size() - origName.size());
}

void RenameTexture(TextureList& list, const std::string& text) {
    if (list.selected_ == TextureList::kNoSelection) return;
    TTextureEntry& entry = list.entries_[static_cast<std::size_t>(list.selected_)];
    entry.Name = text;
    entry.State = ClassifyName(entry.Name, entry.OrigName);
    list.indicator_ = LengthIndicatorText(entry.Name, entry.OrigName);
}

bool HasBadLength(const TextureList& list) {
    return std::any_of(list.Entries().begin(), list.Entries().end(),
                       [](const TTextureEntry& entry) { return entry.State == tsBadLength; });
}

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

}  // namespace velmora
