// The built module as the renderer sees it: one exported symbol, the
// descriptor, with the values the renderer checks.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Names of the symbols the module's dynamic symbol table defines (global
// or weak), read from the ELF file itself.
std::vector<std::string> definedDynamicSymbols(const std::string &path)
{
    // A file that can't be opened leaves the buffer empty, so the result is an empty list and the
    // export test fails rather than passes.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    // Headers are copied out with memcpy because offsets in the byte buffer need not suit the
    // alignment of the ELF structures.
    memcpy(&header, file.data(), sizeof header);
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        memcpy(&section, file.data() + header.e_shoff + i * sizeof section, sizeof section);
        if (section.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strings;
        // For a symbol table, sh_link is the section index of the string table that holds its
        // names.
        memcpy(&strings, file.data() + header.e_shoff + section.sh_link * sizeof strings,
               sizeof strings);
        // Entry 0 of an ELF symbol table is a reserved empty symbol, so counting starts at 1.
        for (size_t s = 1; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
            Elf64_Sym symbol;
            memcpy(&symbol, file.data() + section.sh_offset + s * sizeof symbol, sizeof symbol);
            int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are the module's imports. The name is a byte offset into the
            // string table, read up to its terminating zero.
            if (symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
                names.push_back(file.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

} // namespace

TEST(ModuleExports, OnlyTheDescriptorIsExported)
{
    // Comparing whole lists also fails on one extra export, such as a helper that lost its hidden
    // visibility.
    EXPECT_EQ(definedDynamicSymbols(HUD_MODULE_PATH), std::vector<std::string>{"_mod_descrip"});
}

TEST(ModuleExports, DescriptorAndServers)
{
    standin::Host host(testsupport::quietHost());
    const ModuleDescriptor &d = host.module().descriptor();
    EXPECT_EQ(d.sysSync, 0x04121994u);
    EXPECT_EQ(d.sysVersion, 2u);
    EXPECT_EQ(d.sysMachine, 0x300u);
    // Must be fatal, since the rows are indexed right below.
    ASSERT_NE(d.serverDefs, nullptr);
    const ServerRecord *s = d.serverDefs;
    EXPECT_STREQ(s[0].className, "ImageFilterHandler");
    EXPECT_STREQ(s[0].name, "Kelvra_HUDBETA");
    EXPECT_STREQ(s[1].className, "ImageFilterInterface");
    EXPECT_STREQ(s[1].name, "Kelvra_HUDBETA");
    EXPECT_NE(s[0].activate, nullptr);
    EXPECT_NE(s[1].activate, nullptr);
    // The row of nulls ends the list; a loop over servers stops at the null class name, so it must
    // stay last.
    EXPECT_EQ(s[2].className, nullptr);
    EXPECT_EQ(s[2].name, nullptr);
    EXPECT_EQ(s[2].activate, nullptr);
}
