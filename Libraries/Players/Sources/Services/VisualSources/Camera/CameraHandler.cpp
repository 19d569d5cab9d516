/*
 * Keeps the enumerators in a vector sorted by key and turns a camera path into a camera they
 * already own. The constructor adds the built-in enumerators, Initialize or Refresh fills them,
 * and CreateSource then only searches; it makes no camera. Destruction sets a process-wide flag
 * that makes Instance answer null until AllowAnotherLife clears it.
 */
#include "Services/VisualSources/Camera/CameraHandler.h"

#include <algorithm>
#include <string>

#include "Log/ZelLog.h"
#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraEnumerator.h"
#include "Services/VisualSources/Camera/DeckLinkCameraEnumerator.h"
#include "Services/VisualSources/Camera/LinuxCamera_V4L2.h"
#include "Services/VisualSources/Camera/ZEL_AV_Capture.h"
#include "System/FileKinds.h"
#include "System/Path.h"

namespace {

// Once destroyed, the handler is never made again in this process.
bool handlerDestroyed = false;
CameraHandler::CaptureProbe captureProbe = &IsCaptureAvailable;

constexpr size_t kPrefixLength = 8; // "#camera:"

} // namespace

CameraHandler* CameraHandler::Instance()
{
    if (handlerDestroyed) {
        return nullptr;
    }
    return T_Singleton<CameraHandler>::Instance();
}

CameraHandler::CameraHandler()
{
    enumerators_.emplace_back(kDeckLink, std::make_unique<DeckLinkCameraEnumerator>());
    // The probe is asked just here, so one set after the handler exists has no effect on it.
    // Entries are appended in ascending key order, which the binary searches below need.
    if (captureProbe != nullptr && captureProbe()) {
        enumerators_.emplace_back(kCapture, std::make_unique<LinuxCameraEnumerator_V4L2>(std::make_unique<V4L2DeviceList>()));
    }
}

void CameraHandler::AllowAnotherLife() noexcept
{
    handlerDestroyed = false;
}

void CameraHandler::SetCaptureProbe(CaptureProbe probe) noexcept
{
    captureProbe = probe;
}

CameraHandler::~CameraHandler()
{
    // Set before the cameras close, so code reached from ReleaseAll gets null from Instance
    // instead of a handler being torn down.
    handlerDestroyed = true;
    for (auto& entry : enumerators_) {
        entry.second->ReleaseAll();
    }
    for (auto& entry : enumerators_) {
        entry.second.reset();
    }
    enumerators_.clear();
}

VisualSource* CameraHandler::CreateSource(const Path& path, const VisualSource::FileDigest&)
{
    const std::wstring text = path.GetPath();
    // The prefix is cut by length: "#camera:Webcam" gives "Webcam", and a text under eight
    // characters gives an empty name. When two enumerators hold the same name, the lower key wins.
    const std::wstring name = text.size() >= kPrefixLength ? text.substr(kPrefixLength) : std::wstring();
    for (const auto& entry : enumerators_) {
        if (Camera* camera = entry.second->FindByName(name.c_str())) {
            return camera;
        }
    }
    return nullptr;
}

bool CameraHandler::CanHandle(int fileKind)
{
    return fileKind == FileKind::kCamera;
}

bool CameraHandler::Initialize()
{
    Camera::ResetCounter();
    ZEL_LOG_INFO("Camera Enumerators: %zu", enumerators_.size());
    bool ok = true;
    for (const auto& entry : enumerators_) {
        // The call stands left of &&, so an earlier failure does not skip the remaining
        // enumerators.
        ok = entry.second->Initialize() && ok;
    }
    ZEL_LOG_INFO("Done Initializing cameras");
    return ok;
}

bool CameraHandler::Refresh()
{
    Camera::ResetCounter();
    bool ok = true;
    for (const auto& entry : enumerators_) {
        ok = entry.second->Refresh() && ok;
    }
    return ok;
}

CameraEnumerator* CameraHandler::GetEnumerator(int key) const
{
    const auto found = std::lower_bound(enumerators_.begin(), enumerators_.end(), key,
                                        [](const auto& entry, int wanted) { return entry.first < wanted; });
    // lower_bound finds the first key not below the wanted one: among 0 and 3, asking for 2 lands
    // on 3, and the key test turns that into null.
    return found != enumerators_.end() && found->first == key ? found->second.get() : nullptr;
}

void CameraHandler::SetEnumerator(int key, std::unique_ptr<CameraEnumerator> enumerator)
{
    const auto found = std::lower_bound(enumerators_.begin(), enumerators_.end(), key,
                                        [](const auto& entry, int wanted) { return entry.first < wanted; });
    if (found != enumerators_.end() && found->first == key) {
        // Needed before the replacement or removal, as the enumerator's destructor only logs
        // cameras it still holds.
        found->second->ReleaseAll();
        if (enumerator) {
            found->second = std::move(enumerator);
        } else {
            enumerators_.erase(found);
        }
        return;
    }
    if (enumerator) {
        enumerators_.emplace(found, key, std::move(enumerator));
    }
}
