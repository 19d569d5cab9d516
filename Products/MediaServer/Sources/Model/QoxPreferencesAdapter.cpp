/*
 * Passes preference reads and writes through to the Preferences singleton and repeats its change
 * notices to this object's own observers. Init registers with the preferences' notifier,
 * OnPreferencesChanged forwards what arrives with its kind, and Shutdown ends the registration.
 * Values are fetched at each call rather than stored here, so the getters work without Init.
 */
#include "Model/QoxPreferencesAdapter.h"

#include "Model/Preferences.h"
#include "System/WideText.h"

bool QoxPreferencesAdapter::Init()
{
    // The pointer doubles as the mark of a live registration: Shutdown unregisters from this
    // notifier and clears it.
    preferences_ = &Preferences::Instance()->GetNotifier();
    RegisterCallback(preferences_, &QoxPreferencesAdapter::OnPreferencesChanged);
    return true;
}

void QoxPreferencesAdapter::Shutdown()
{
    // The destructor calls Shutdown too, so a second call has to find null here and do nothing.
    if (preferences_ != nullptr) {
        UnregisterCallback(preferences_);
        preferences_ = nullptr;
    }
}

QoxPreferencesAdapter::~QoxPreferencesAdapter()
{
    Shutdown();
}

uint8_t QoxPreferencesAdapter::GetDisplayOutputMode() const
{
    return Preferences::Instance()->GetDisplayOutputMode();
}

std::wstring QoxPreferencesAdapter::GetLibraryRootFolder() const
{
    return Preferences::Instance()->GetLibraryRootFolder();
}

std::string QoxPreferencesAdapter::GetSharedMemoryName() const
{
    return WideToUtf8(Preferences::Instance()->GetMirovaneSharedMemoryName());
}

bool QoxPreferencesAdapter::GetStrandelOutputActive() const
{
    return Preferences::Instance()->GetStrandelOutputActive();
}

bool QoxPreferencesAdapter::GetQuorlNetOutputActive() const
{
    return Preferences::Instance()->GetQuorlNetOutputActive();
}

std::pair<int32_t, int32_t> QoxPreferencesAdapter::GetMainDisplaySize() const
{
    // Both numbers come from one snapshot, so a change between two reads cannot pair a new width
    // with an old height.
    const std::shared_ptr<const Preferences::Record> settings = Preferences::Instance()->GetSnapshot();
    return {settings->width, settings->height};
}

std::pair<int32_t, int32_t> QoxPreferencesAdapter::GetVideoMappingResolution() const
{
    return Preferences::Instance()->GetVideoMappingResolution();
}

void QoxPreferencesAdapter::SetVideoMappingResolution(int32_t width, int32_t height)
{
    Preferences::Instance()->SetVideoMappingResolution(width, height);
}

void QoxPreferencesAdapter::SetVideoMappingGpuAdapterPreference(int32_t adapter)
{
    Preferences::Instance()->SetVideoMappingGpuAdapterPreference(adapter);
}

void QoxPreferencesAdapter::OnPreferencesChanged(Observable*, ObservableData* data)
{
    const auto* notice = dynamic_cast<const PreferencesNotifier::Data*>(data);
    // Null data or another data type carries no kind to pass on, so observers are told the
    // broadest change.
    GetNotifier().Notify(notice != nullptr ? notice->GetKind() : PreferencesNotifier::kSettingsReplaced);
}
