/*
 * Holds what effects have in common: name, icon and the record of a failed initialisation. Icons
 * are looked up when the name or icon file name is set, and a failed lookup never removes an icon
 * already held.
 */
#include "Effects/Effect.h"

#include <wx/bitmap.h>

#include "Effects/Processor.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"

std::shared_ptr<wxBitmap> BitmapIfPresent(const Path& path)
{
    if (!path.Exists()) {
        return nullptr;
    }
    return BitmapResourceService::Instance()->GetBitmap(path);
}

Effect::Effect() = default;

Effect::Effect(std::wstring_view name)
    : name_(name)
{
    // Named explicitly because no subclass override can run during base construction; a subclass
    // has to load an icon of its own itself.
    Effect::LoadIcon();
}

Effect::~Effect() = default;

std::shared_ptr<wxBitmap> Effect::GetIcon(int kind)
{
    return kind == 1 ? icon_ : nullptr;
}

bool Effect::LoadIcon()
{
    const std::wstring first = iconFileName_.empty() ? L"bitmap:effects/" + name_ + L".jpg"
                                                     : L"bitmap:effects/" + iconFileName_;
    if (std::shared_ptr<wxBitmap> bitmap = BitmapIfPresent(Path(first, true))) {
        icon_ = std::move(bitmap);
    }
    // The user's folder only fills a gap, while a bitmap found above replaces the present icon.
    if (icon_ == nullptr) {
        icon_ = BitmapIfPresent(Path(L"userres:FXFiles/" + name_ + L".jpg"));
    }
    return icon_ != nullptr;
}

void Effect::SetName(std::wstring_view name)
{
    name_ = name;
    category_ = nullptr;
    initializationFailed_ = false;
    if (icon_ == nullptr) {
        LoadIcon();
    }
}

void Effect::SetIconFileName(std::wstring_view fileName)
{
    iconFileName_ = fileName;
    if (!LoadIcon()) {
        iconFileName_.clear();
        LoadIcon();
    }
}

bool Effect::InitializeAndRecord(GPU_OLD::Renderer* renderer, RenderTargetPool* pool)
{
    const bool initialized = Initialize(renderer, pool);
    initializationFailed_ = !initialized;
    return initialized;
}
