#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>

// An LED-mapping file and the fixture library it names types from, loaded
// and checked whole: a mapping that loads has every fixture on the canvas
// and every channel inside its universe.
namespace Strandel {

inline constexpr std::uintmax_t kLargestFile = 16u * 1024u * 1024u;
inline constexpr std::uint32_t kLargestUniverse = 32767;
inline constexpr std::uint32_t kChannelsPerUniverse = 512;
inline constexpr std::uint32_t kChannelsPerPixel = 3;
inline constexpr int32_t kLargestCanvasSide = 16384;

struct PixelOffset {
    int32_t x = 0;
    int32_t y = 0;
};

struct FixtureType {
    std::string name;
    // In channel order: red, green, blue of each pixel.
    std::vector<PixelOffset> pixels;
};

struct Fixture {
    const FixtureType* type = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t universe = 0;
    // 1-based, as consoles count.
    uint16_t channel = 1;
};

class FixtureLibrary {
public:
    // Nothing (and a log line naming the file and the element) when the
    // file cannot be read or breaks a bound.
    static std::optional<FixtureLibrary> Load(const std::filesystem::path& file);
    const FixtureType* Find(const std::string& name) const;

private:
    std::vector<FixtureType> types_;
};

struct Mapping {
    int32_t width = 0;
    int32_t height = 0;
    boost::asio::ip::address_v4 destination;
    std::vector<Fixture> fixtures;
    // Keeps the types the fixtures point at.
    std::shared_ptr<const FixtureLibrary> library;

    // Nothing (logged, naming the file and the element) when either file
    // cannot be read or breaks a bound.
    static std::optional<Mapping> Load(const std::filesystem::path& file,
                                       std::shared_ptr<const FixtureLibrary> library);
};

// Where the fixture library lies for the binaries folder of an installed tree.
std::filesystem::path FixtureLibraryPath(const std::filesystem::path& binariesFolder);

} // namespace Strandel
