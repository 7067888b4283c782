// Writes the game data that list-bench's `list --resolve` looks in: a Morrowind
// archive holding, as the base game does, the ".dds" of every texture name read
// from standard input under "textures\", filled up with other textures to a count.
//
//   make-archive ARCHIVE COUNT < names
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "support/BsaFixture.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-archive ARCHIVE COUNT < names\n");
        return 2;
    }
    const std::size_t count = std::strtoul(argv[2], nullptr, 10);
    std::set<std::string> names;
    for (std::string line; std::getline(std::cin, line);) {
        std::string name;
        for (char c : line)
            name += c == '/' ? '\\' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        while (!name.empty() && name.front() == '\\') name.erase(0, 1);
        if (name.empty()) continue;
        if (name.rfind("textures\\", 0) != 0) name = "textures\\" + name;
        const std::size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > name.find_last_of('\\'))
            name.replace(dot, std::string::npos, ".dds");
        names.insert(name);
    }
    for (std::size_t i = 0; names.size() < count; ++i)
        names.insert("textures\\filler\\tx_filler_" + std::to_string(i) + ".dds");
    velmora::test::BsaFiles files;
    for (const std::string& name : names) files.push_back({name, "DDS "});
    velmora::test::WriteBytes(argv[1], velmora::test::MakeBsa(files));
    return 0;
}
