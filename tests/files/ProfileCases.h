#pragma once

// Ini files and what GetPrivateProfileString gives for a key of them: the table
// that ReadProfileString is held to, and that the real function answers in the
// Windows stage.
namespace velmora::test {

struct ProfileCase {
    const char* text;
    const char* key;       // in section "Archives"
    const char* expected;  // nullptr: the function gives its default
};

inline constexpr ProfileCase kProfileCases[] = {
    // Quotes around a value go, in pairs only.
    {"[Archives]\r\nArchive 0=\"My Mod.bsa\"\r\n", "Archive 0", "My Mod.bsa"},
    {"[Archives]\nArchive 0='Single.bsa'\n", "Archive 0", "Single.bsa"},
    {"[Archives]\nArchive 0=\"Unclosed.bsa\n", "Archive 0", "\"Unclosed.bsa"},
    {"[Archives]\nArchive 0=\"\"\n", "Archive 0", ""},
    {"[Archives]\nArchive 0=\"a\"b\"\n", "Archive 0", "a\"b"},
    {"[Archives]\nArchive 0=\" x \"\n", "Archive 0", " x "},
    {"[Archives]\nArchive 0=\"\n", "Archive 0", "\""},
    {"[Archives]\nArchive 0=\"'\n", "Archive 0", "\"'"},
    {"[Archives]\nArchive 0=  'Sp'  \n", "Archive 0", "Sp"},
    {"[Archives]\nArchive 0=\"x\" y\"\n", "Archive 0", "x\" y"},
    {"[Archives]\nArchive 0=a=b.bsa\n", "Archive 0", "a=b.bsa"},
    // The first line of a key wins, even one without "=".
    {"[Archives]\nArchive 0=First.bsa\nArchive 0=Second.bsa\n", "Archive 0", "First.bsa"},
    {"[Archives]\nArchive 0\nArchive 0=Later.bsa\n", "Archive 0", nullptr},
    {"[Archives]\nArchive 0=\nArchive 0=Later.bsa\n", "Archive 0", ""},
    // Keys are compared whole: "Archive 00" is not "Archive 0"; case and white
    // space around them do not matter.
    {"[Archives]\nArchive 00=Zero.bsa\n", "Archive 0", nullptr},
    {"[Archives]\nArchive 00=Zero.bsa\n", "Archive 00", "Zero.bsa"},
    {"[Archives]\nArchive  0=Two.bsa\n", "Archive 0", nullptr},
    {"[ARCHIVES]\nARCHIVE 0=Upper.bsa\n", "archive 0", "Upper.bsa"},
    {"[archives]\n  archive 0  =   Spaced.bsa   \n", " Archive 0 ", "Spaced.bsa"},
    {"[Archives]\n\tArchive 0\t=\tTab.bsa\t\n", "Archive 0", "Tab.bsa"},
    {"[Archives]\n\vArchive 0\f=\vVt.bsa\x1a\n", "Archive 0", "Vt.bsa"},
    {"[Archives]\n;Archive 0=Comment.bsa\n", "Archive 0", nullptr},
    {"[Archives]\nArchive 0=Two.bsa ;c\n", "Archive 0", "Two.bsa ;c"},
    // Sections: the first of the name counts; its name runs to the last "]".
    {"[archives]\nArchive 0=One.bsa\n[Archives]\nArchive 1=Again.bsa\n", "Archive 1", nullptr},
    {"[Other]\nArchive 0=Other.bsa\n[Archives]\nArchive 0=Mine.bsa\n", "Archive 0", "Mine.bsa"},
    {"Archive 0=NoSection.bsa\n[Archives]\n", "Archive 0", nullptr},
    {"  [ Archives ]  \nArchive 0=Sp.bsa\n", "Archive 0", "Sp.bsa"},
    {"[Archives] junk\nArchive 0=AfterJunk.bsa\n", "Archive 0", "AfterJunk.bsa"},
    {"[Archives]\n[Archives\nArchive 0=NoClose.bsa\n", "Archive 0", "NoClose.bsa"},
    {"[Archives]]\nArchive 0=Double.bsa\n", "Archive 0", nullptr},
    {"[Arch]ives]\nArchive 0=Bracket.bsa\n", "Archive 0", nullptr},
    // Lines end at CR or LF; a UTF-8 byte order mark goes.
    {"[Archives]\rArchive 0=CrOnly.bsa\rArchive 1=B.bsa\n", "Archive 0", "CrOnly.bsa"},
    {"[Archives]\rArchive 0=CrOnly.bsa\rArchive 1=B.bsa\n", "Archive 1", "B.bsa"},
    {"\xef\xbb\xbf[Archives]\nArchive 0=Bom.bsa\n", "Archive 0", "Bom.bsa"},
    {"", "Archive 0", nullptr},
};

}  // namespace velmora::test
