/*
 * Builds a preset library from its XML element. Parse checks the ID and name, creates the object,
 * loads its icon and lets FixtureEffectPreset::Parse make each child. Until it returns, the
 * library belongs to a local pointer, so one rejected preset discards everything read so far.
 * AddPreset takes no lock, so the filling must be over before another thread gets the library.
 */
#include "Model/FixtureEffectLibrary.h"

#include <string>

#include <wx/bitmap.h>

#include "Log/ZelLog.h"
#include "Model/FixtureEffectXml.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "System/WideText.h"

namespace {

// The id goes into the file name as plain decimal: 3 asks for "effect-library3.png".
std::shared_ptr<wxBitmap> SkinBitmap(int32_t libraryId)
{
    const Path path(L"res:bitmaps/skin/effect-library" + std::to_wstring(libraryId) + L".png", true);
    return BitmapResourceService::Instance()->GetBitmap(path);
}

} // namespace

FixtureEffectLibrary::FixtureEffectLibrary(int32_t id, std::wstring name)
    : id_(id)
    , name_(std::move(name))
{
}

FixtureEffectLibrary::~FixtureEffectLibrary() = default;

std::unique_ptr<FixtureEffectLibrary> FixtureEffectLibrary::Parse(const TiXmlElement& element)
{
    int32_t id = 0;
    switch (FixtureEffectXml::ReadId(element, id)) {
    case FixtureEffectXml::IdResult::kMissing:
        ZEL_LOG_ERROR("FixtureEffectLibrary ID not defined");
        return nullptr;
    case FixtureEffectXml::IdResult::kSyntaxError:
        ZEL_LOG_ERROR("FixtureEffectLibrary ID syntaxt error");
        return nullptr;
    case FixtureEffectXml::IdResult::kRead:
        break;
    }
    const char* name = element.Attribute("NAME");
    if (name == nullptr) {
        ZEL_LOG_ERROR("FixtureEffectLibrary name not defined");
        return nullptr;
    }
    auto library = std::make_unique<FixtureEffectLibrary>(id, Utf8ToWide(name));
    library->LoadIcon();

    const bool read = FixtureEffectXml::ReadList(element, "PRESET", [&](const TiXmlElement& child, int position) {
        std::unique_ptr<FixtureEffectPreset> preset = FixtureEffectPreset::Parse(child);
        // The preset has logged its own reason by now; this message adds which one it was.
        if (preset == nullptr) {
            ZEL_LOG_ERROR("Parsing PRESET number %d", position);
            return false;
        }
        library->AddPreset(std::move(preset));
        return true;
    });
    if (!read) {
        return nullptr;
    }
    return library;
}

const FixtureEffectPreset* FixtureEffectLibrary::FindPreset(int32_t id) const noexcept
{
    // Duplicate ids are accepted on reading, but only the first can be found here: with ids 1, 2,
    // 2 a search for 2 gives the second entry. The pointer stays valid as long as the library
    // does.
    for (const std::unique_ptr<FixtureEffectPreset>& preset : presets_) {
        if (preset->GetId() == id) {
            return preset.get();
        }
    }
    return nullptr;
}

void FixtureEffectLibrary::LoadIcon()
{
    icon_ = SkinBitmap(id_);
    // When the icon of library 0 is missing as well, icon_ stays null and the library is still
    // accepted.
    if (icon_ == nullptr) {
        icon_ = SkinBitmap(0);
    }
}
