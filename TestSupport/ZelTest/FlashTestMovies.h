#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZelTest/FileBytes.h"

namespace ZelTest {

// A Flash movie file for the test plug-in: an uncompressed ("FWS") or
// compressed ("CWS") header, then the lines that steer the plug-in's
// instance ("set name=value", "option name=value").
struct SwfSpec {
    bool compressed = false;
    uint8_t version = 10;
    // The integer part of the 8.8 rate.
    uint8_t frameRate = 25;
    uint16_t frameCount = 10;
    // Twips; written as 15-bit fields.
    int16_t width = 11000;
    int16_t height = 8000;
    // The stated length; 0: the file's own.
    uint32_t statedLength = 0;
    std::vector<std::string> lines;
};

inline std::string SwfBytes(const SwfSpec& spec)
{
    std::string bytes = spec.compressed ? "CWS" : "FWS";
    bytes += static_cast<char>(spec.version);
    bytes += std::string(4, '\0');
    // The rectangle: 5 bits of field size, then x-min, x-max, y-min, y-max.
    const unsigned bits = 15;
    const int32_t fields[4] = {0, spec.width, 0, spec.height};
    std::vector<bool> stream;
    for (int i = 4; i >= 0; --i) {
        stream.push_back(((bits >> i) & 1U) != 0);
    }
    for (int32_t field : fields) {
        for (int i = static_cast<int>(bits) - 1; i >= 0; --i) {
            stream.push_back(((static_cast<uint32_t>(field) >> i) & 1U) != 0);
        }
    }
    for (size_t i = 0; i < stream.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t b = 0; b < 8; ++b) {
            byte = static_cast<uint8_t>(byte << 1 | (i + b < stream.size() && stream[i + b] ? 1 : 0));
        }
        bytes += static_cast<char>(byte);
    }
    bytes += '\0';
    bytes += static_cast<char>(spec.frameRate);
    bytes += static_cast<char>(spec.frameCount & 0xFF);
    bytes += static_cast<char>(spec.frameCount >> 8);
    bytes += '\n';
    for (const std::string& line : spec.lines) {
        bytes += line + "\n";
    }
    const uint32_t length = spec.statedLength != 0 ? spec.statedLength : static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return bytes;
}

inline bool WriteSwf(const std::filesystem::path& file, const SwfSpec& spec)
{
    return WriteFileBytes(file, SwfBytes(spec));
}

// The journal of a test plug-in that the process has loaded: one line per
// call, "<thread> <call> <details>"; empty when it is not loaded.
inline std::string FlashPluginJournal(const std::string& plugin)
{
    void* module = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) {
        return {};
    }
    using Copy = size_t (*)(char*, size_t);
    auto copy = reinterpret_cast<Copy>(::dlsym(module, "FlashTestPlugin_CopyJournal"));
    std::string text;
    if (copy != nullptr) {
        text.resize(copy(nullptr, 0) + 1);
        text.resize(copy(text.data(), text.size()));
    }
    ::dlclose(module);
    return text;
}

inline void ClearFlashPluginJournal(const std::string& plugin)
{
    if (void* module = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        using Clear = void (*)();
        if (auto clear = reinterpret_cast<Clear>(::dlsym(module, "FlashTestPlugin_ClearJournal"))) {
            clear();
        }
        ::dlclose(module);
    }
}

// One journal line split into its thread and its text.
struct FlashJournalLine {
    std::string thread;
    std::string text;
};

inline std::vector<FlashJournalLine> FlashJournalLines(const std::string& journal)
{
    std::vector<FlashJournalLine> lines;
    std::istringstream in(journal);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        lines.push_back({line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1)});
    }
    return lines;
}

// How the plug-in writes a thread into its journal.
inline std::string FlashJournalThread(std::thread::id id)
{
    return std::to_string(std::hash<std::thread::id>{}(id));
}

} // namespace ZelTest
