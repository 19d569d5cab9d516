/*
 * Fills folder slots with cameras and generators that other objects own, and closes them on
 * release. Loading cameras respects slots already filled, while loading generators writes over
 * them. The generator and input folders share one walk over the generator library with opposite
 * tests, so a generator matches exactly one of them.
 */
#include "Model/MediaLibraryLiveFolders.h"

#include <functional>
#include <string>

#include "Generators/GeneratorLibrary.h"
#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraEnumerator.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/VisualSource.h"

namespace {

// Two spellings count; a name with "SYPHON" in capitals goes to the generator folder.
bool MentionsSyphon(const std::wstring& name)
{
    return name.find(L"syphon") != std::wstring::npos || name.find(L"Syphon") != std::wstring::npos;
}

// Puts the generators that match into slots 1 onwards, whatever the slots held.
template <typename Take>
void PlaceGenerators(Take take, const std::function<void(int32_t, VisualSource*)>& place)
{
    // Slots number the matches, not the generators: with A, a Syphon one and B, the generator
    // folder gets A in 1 and B in 2, and the input folder has its one in slot 1.
    int32_t slot = 1;
    auto it = GeneratorLibrary::GetInstance()->GetIterator();
    for (; !it->IsDone() && slot <= 255; it->Next()) {
        Generator* generator = it->Current();
        if (take(MentionsSyphon(generator->GetDescriptionName()))) {
            place(slot++, generator);
        }
    }
}

} // namespace

MediaLibraryLiveFolder::~MediaLibraryLiveFolder()
{
    // The base destructor releases nothing, so it is done here. Filled slots are closed through
    // their pointers, which means the owners must still exist at this point.
    MediaLibraryLiveFolder::ReleaseSources();
}

bool MediaLibraryLiveFolder::ReleaseSources()
{
    for (int32_t slot = 1; slot < kSlotCount; ++slot) {
        if (VisualSource* source = GetFile(slot)) {
            source->Close();
            SetSlot(slot, nullptr);
        }
    }
    return true;
}

bool MediaLibraryCameraFolder::Load()
{
    CameraHandler* cameras = CameraHandler::Instance();
    if (cameras == nullptr) {
        return true;
    }
    cameras->Refresh();
    // Shared by all enumerators through the capture, so numbering runs on from one to the next.
    int32_t slot = 1;
    cameras->ForEachEnumerator([&](int, CameraEnumerator& enumerator) {
        for (Camera* camera = enumerator.GetFirst(); camera != nullptr && slot <= 255;
             camera = enumerator.GetNext(camera)) {
            if (GetFile(slot) == nullptr) {
                camera->GetSnapshot(0.5f);
                SetSlot(slot, camera);
            }
            // Advances past filled slots too, which keeps the third camera in slot 3 even when
            // slot 2 was already taken.
            ++slot;
        }
    });
    return true;
}

bool MediaLibraryGeneratorFolder::Load()
{
    // The lambda is made inside the member because SetSlot is protected and the free function
    // could not call it.
    PlaceGenerators([](bool syphon) { return !syphon; },
                    [this](int32_t slot, VisualSource* generator) { SetSlot(slot, generator); });
    return true;
}

bool MediaLibraryInputFolder::Load()
{
    PlaceGenerators([](bool syphon) { return syphon; },
                    [this](int32_t slot, VisualSource* generator) { SetSlot(slot, generator); });
    return true;
}
