/*
 * Keeps an ordered list of owned camera pointers behind a mutex and prepares the name words of the
 * filtered variant. Lookups hand out raw pointers and the lock covers only the search, so a
 * pointer must not be used after ReleaseAll.
 */
#include "Services/VisualSources/Camera/CameraEnumerator.h"

#include <algorithm>

#include "Log/ZelLog.h"
#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraHandler.h"

CameraEnumerator::~CameraEnumerator()
{
    if (!cameras_.empty()) {
        ZEL_LOG_INFO("Cameras not properly cleaned up.");
    }
}

void CameraEnumerator::ReleaseAll()
{
    std::vector<Camera*> taken;
    {
        const std::lock_guard lock(mutex_);
        // Taking the list out first lets lookups see it empty at once, and Close runs without the
        // non-recursive mutex, so it may call back into this object.
        taken.swap(cameras_);
    }
    for (Camera* camera : taken) {
        camera->Close();
        delete camera;
    }
}

void CameraEnumerator::Add(Camera* camera)
{
    if (camera == nullptr) {
        return;
    }
    const std::lock_guard lock(mutex_);
    cameras_.push_back(camera);
}

Camera* CameraEnumerator::FindByName(const wchar_t* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(cameras_.begin(), cameras_.end(),
                                    [name](const Camera* camera) { return camera->GetCameraName() == name; });
    return found != cameras_.end() ? *found : nullptr;
}

Camera* CameraEnumerator::GetFirst()
{
    const std::lock_guard lock(mutex_);
    return cameras_.empty() ? nullptr : cameras_.front();
}

Camera* CameraEnumerator::GetNext(Camera* camera)
{
    const std::lock_guard lock(mutex_);
    const auto found = std::find(cameras_.begin(), cameras_.end(), camera);
    // The order of the tests matters: found + 1 is not valid at the end. The camera is compared by
    // address only, not dereferenced.
    if (found == cameras_.end() || found + 1 == cameras_.end()) {
        return nullptr;
    }
    return *(found + 1);
}

bool CameraEnumerator::IsEmpty()
{
    const std::lock_guard lock(mutex_);
    return cameras_.empty();
}

bool FilteredCameraEnumerator::Initialize()
{
    CameraHandler* handler = CameraHandler::Instance();
    CameraEnumerator* cards = handler != nullptr ? handler->GetEnumerator(CameraHandler::kDeckLink) : nullptr;
    // Relies on the capture-card list being built already; CameraHandler::Initialize goes in key
    // order, so key 0 is filled before higher keys.
    if (cards != nullptr && !cards->IsEmpty()) {
        for (const wchar_t* word : {L"BlackMagic", L"Blackmagic", L"Intensity", L"Decklink"}) {
            words_.emplace_back(word);
        }
    }
    words_.emplace_back(L"Datapath");
    return true;
}
