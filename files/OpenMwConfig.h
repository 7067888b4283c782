#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OpenMwFolders.h"

namespace velmora {

// How OpenMW reads its configuration: not one openmw.cfg but a chain of them.
//
// The chain starts at the openmw.cfg beside OpenMW's program, or where there is
// none, at the install's global one (/etc/openmw on Linux). Each config= line
// names a folder whose openmw.cfg is read next, depth first in the order the
// lines stand; a folder already read is not read again. A file with
// "replace=config" drops every file read before it except the first. Without any
// config= line in the first file, the user's openmw.cfg is read after it, as
// OpenMW did before config= lines existed; without a first file, the user's is
// read alone. A later file overrides an earlier one: its data= folders come after
// the earlier ones (after none of them where it says "replace=data"), and so do
// its fallback-archive= names ("replace=fallback-archive"); its data-local=
// replaces theirs. The data-local= folder comes last of all data folders.

// One openmw.cfg as written: the values of the keys that say where the game's
// data is, each list in file order. A line is "key=value", spaces around both
// dropped; a line whose first character other than a space is "#" is a comment;
// keys below a "[section]" line are not OpenMW's and are left out.
struct OpenMwFileEntries {
    std::vector<std::string> data;         // data=, path values (see OpenMwPathValue)
    std::optional<std::string> dataLocal;  // the last data-local=, a path value
    std::vector<std::string> archives;     // fallback-archive=, names as they stand
    std::vector<std::string> configs;      // config=, path values
    std::vector<std::string> replace;      // replace=
};
OpenMwFileEntries ParseOpenMwFile(std::string_view text);

// A path value as OpenMW reads it: one that starts with a double quote runs to the
// next quote, "&" taking the character after it as it stands (so "&&" is "&" and
// "&"" a quote), and whatever follows the closing quote is ignored; any other
// value is the path as it stands.
std::string OpenMwPathValue(std::string_view value);

// The folder a path value names: a leading ?local?, ?userconfig?, ?userdata? or
// ?global? stands for that folder of the install, with the rest of the value
// below it; a relative path lies below the folder of the file that holds it. Empty
// for an unknown token or a token whose folder the install lacks. For an install
// in a sandbox, "/app" is the sandbox's folder as seen from outside.
std::string ResolveOpenMwPath(const std::string& value, const std::string& fileFolder,
                              const OpenMwFolders& folders);

// What the chain of one install says about the game's data.
struct OpenMwChain {
    std::vector<std::string> dataFolders;   // in the order a later one overrides an earlier one
    std::vector<std::string> archives;      // fallback-archive= names, in the same order
    std::vector<std::string> filesRead;     // each openmw.cfg read, in the order read
    std::vector<std::string> placesLooked;  // each openmw.cfg looked for, read or not
};

// Reads the chain of one install; read gives a file's whole text.
OpenMwChain ReadOpenMwChain(const OpenMwFolders& folders,
                            const std::function<std::string(const std::string& path)>& read);

}  // namespace velmora
