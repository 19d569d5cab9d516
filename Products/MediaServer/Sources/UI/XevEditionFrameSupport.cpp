/*
 * Gives the edition frames small queries and actions over the program's singletons. Each query
 * returns a neutral answer (false, 0, null or an empty string) when the object behind it does not
 * exist, so frames can call them without checking first.
 */
#include "UI/XevEditionFrameSupport.h"

#include <wx/statbmp.h>

#include "Application/EngineAdapter.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "UI/XevApplication.h"

namespace EditionFrame {

namespace {

// Holds no engine pointer: each call fetches the adapter anew, so the control has no state of its
// own.
class EngineAdapterControl final : public XevEngineControl {
public:
    int32_t GetState() override { return EngineAdapter::Instance()->GetState(); }
    void StartEngine() override { EngineAdapter::Instance()->StartEngine(); }
    void StopEngine() override { EngineAdapter::Instance()->StopEngine(); }
};

} // namespace

std::unique_ptr<XevEngineControl> MakeEngineAdapterControl()
{
    return std::make_unique<EngineAdapterControl>();
}

void ShowPicture(wxWindow* window, const wchar_t* path)
{
    auto* bitmap = dynamic_cast<wxStaticBitmap*>(window);
    const std::shared_ptr<wxBitmap> picture = BitmapResourceService::Instance()->GetBitmap(Path(path));
    // An unusable picture leaves the bitmap already shown in place.
    if (bitmap != nullptr && picture && picture->IsOk()) {
        bitmap->SetBitmap(*picture);
    }
}

bool EngineFullscreen()
{
    const EngineAdapter* engine = EngineAdapter::Existing();
    return engine != nullptr && engine->IsFullscreen();
}

bool VideoMappingOutput()
{
    const Preferences* preferences = Preferences::Existing();
    return preferences != nullptr && preferences->GetDisplayOutputMode() == 1;
}

QoxIntegrationService* IntegrationLink()
{
    const Project* project = Project::Existing();
    // The pointer is borrowed: the caller must neither delete it nor keep it beyond the link's
    // lifetime.
    return project != nullptr ? project->GetIntegrationLink().get() : nullptr;
}

int32_t LinkState()
{
    const QoxIntegrationService* link = IntegrationLink();
    // 0 also stands for "no link", so callers needing the difference must ask IntegrationLink.
    return link != nullptr ? link->GetLinkState() : 0;
}

std::wstring VersionTitle()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr ? application->GetVersionTitle(true) : std::wstring();
}

} // namespace EditionFrame
