/*
 * Finds the shared object an address was loaded from, and reads which symbols such a file exports.
 * The reading works on a copy of the file in memory: it checks the ELF header, walks the section
 * headers and takes names from a dynamic symbol table through its linked string table. The two
 * functions share no state.
 */
#pragma once

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ZelTest/FileBytes.h"

namespace ZelTest {

// The file of the loaded shared object that holds address; empty when none.
inline std::filesystem::path SharedObjectOf(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

// The names a 64-bit ELF file exports: the defined, non-local entries of its
// dynamic symbol table. Empty for a file it cannot read as such.
inline std::vector<std::string> DefinedDynamicSymbols(const std::filesystem::path& file)
{
    const std::string bytes = ReadFileText(file);
    std::vector<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64) {
        return names;
    }
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    const auto section = [&](std::size_t index, Elf64_Shdr& out) {
        const std::size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (index >= header.e_shnum || at + sizeof(Elf64_Shdr) > bytes.size()) {
            return false;
        }
        // Copied rather than cast, since an offset in the file need not be aligned for the struct.
        std::memcpy(&out, bytes.data() + at, sizeof(out));
        return out.sh_offset + out.sh_size <= bytes.size();
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr symbols;
        Elf64_Shdr strings;
        // sh_link of a dynamic symbol table is the index of the section that holds its names.
        if (!section(i, symbols) || symbols.sh_type != SHT_DYNSYM || !section(symbols.sh_link, strings)) {
            continue;
        }
        for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + symbols.sh_offset + at, sizeof(symbol));
            // Undefined entries are imports. Weak symbols pass, as only local binding is refused.
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL ||
                symbol.st_name >= strings.sh_size) {
                continue;
            }
            const char* name = bytes.data() + strings.sh_offset + symbol.st_name;
            // A name without a terminator ends with the table: at st_name 90 in a table of 100
            // bytes, at most 10 are read.
            names.emplace_back(name, ::strnlen(name, strings.sh_size - symbol.st_name));
        }
    }
    return names;
}

} // namespace ZelTest
