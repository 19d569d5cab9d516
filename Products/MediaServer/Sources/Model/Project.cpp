/*
 * Brings up, drives and takes down the parts of a running show. Start-up goes from the integration
 * link to the render-layer host built on it, then the manager attached to that host, the playback
 * layers and the fixture lists; a link that fails to start ends it before the rest is made.
 * Shutdown releases the manager, host and link in the reverse order, because each is used by the
 * one made after it. Messages to the user and web pages go through the callbacks in host_.
 */
#include "Model/Project.h"

#include "Breakpad/Breakpad.h"
#include "Engine/QoxIntegrationService.h"
#include "Log/ZelLog.h"
#include "Model/FixtureList.h"
#include "Model/Preferences.h"
#include "Model/RenderLayerHost.h"
#include "Model/RenderLayerManagerService.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/System.h"
#include "System/WideText.h"

namespace {

constexpr const wchar_t* kFixturePattern = L"*.xml";

} // namespace

Project::Project() = default;

// After Shutdown both steps find nothing to do. The remaining members go in reverse order of
// declaration, so the manager is destroyed before the host it points to.
Project::~Project()
{
    layers_.clear();
    link_.reset();
}

bool Project::Initialize(int32_t layerCount, bool ultorMode, int32_t x, int32_t y)
{
    if (!StartIntegrationLink(x, y)) {
        return false;
    }

    renderLayerHost_ = std::make_unique<RenderLayerHost>(link_);
    renderLayerHost_->Init();
    renderLayerManager_ = std::make_unique<RenderLayerManager>();
    // The manager receives plain pointers to the host and to the host's preferences, so the host
    // must outlive it.
    renderLayerManager_->Attach(renderLayerHost_.get(), renderLayerHost_.get(), &renderLayerHost_->GetPreferences());

    Preferences* preferences = Preferences::Instance();
    RenderLayerManagerService::Instance()->Init(renderLayerManager_.get(), preferences->GetLibraryRootFolder() + L"/",
                                                preferences->GetDisplayOutputMode());
    renderLayerManager_->Refresh();

    // A count of zero or less adds no layers. The container has fixed storage, so pointers from
    // GetLayer stay valid until the layers are cleared.
    for (int32_t i = 0; i < layerCount; ++i) {
        layers_.emplace_back(ultorMode);
    }

    masterFixtures_ = LoadFixtures(L"res:JyrFixtures/Master/", L"userres:JyrFixtures/Master/");
    layerFixtures_ = LoadFixtures(L"res:JyrFixtures/Layer/", L"userres:JyrFixtures/Layer/");
    return true;
}

bool Project::StartIntegrationLink(int32_t x, int32_t y)
{
    // Held before Init runs, so after a failed start link_ stays set until Shutdown or the
    // destructor drops it.
    link_ = std::make_shared<QoxIntegrationJyrService>(host_.integrationEntry);
    QoxIntegrationService::Install(link_);

    bool switchableGraphics = false;
    bool invalidDriver = false;
    bool other = false;
    const int16_t result =
        link_->Init(Zel::Singleton<Zel::Log>::instance_, Zel::Singleton<Zel::StringService>::instance_,
                    System::instance_, Breakpad::instance_, x, y, &switchableGraphics, &invalidDriver, &other);
    switch (result) {
    case 0:
        return true;
    case QoxIntegrationService::kGraphicsDriverInvalid:
        // Switchable graphics takes precedence when both flags are set. Only when neither is set
        // does the web page open, after the message has been shown.
        if (switchableGraphics) {
            ShowMessage(L"Invalid graphic driver. Looks like you run on a laptop with switchable graphics and the "
                        L"extra graphic card is not used.");
        } else if (invalidDriver) {
            ShowMessage(L"Invalid graphic driver. Install proper driver for your system. Closing Pravion now");
        } else {
            ShowMessage(L"Invalid DirectX 9. Pravion is opening the webpage for downloading DirectX 9. Closing "
                        L"Pravion now.");
            OpenGraphicsRuntimePage();
        }
        return false;
    case QoxIntegrationService::kGraphicsRuntimeMissing:
        ShowMessage(L"Failed to load DirectX 9. Pravion is opening the webpage for downloading DirectX 9. Closing "
                    L"Pravion now");
        OpenGraphicsRuntimePage();
        return false;
    default:
        ZEL_LOG_ERROR("Project: Failed to initialize Integration Service!");
        if (Breakpad* crashReporter = Breakpad::Get()) {
            // The dump is written before the message, which may hold this thread until the user
            // closes it.
            crashReporter->Dump();
        }
        ShowMessage(L"Fatal error. Closing the application now");
        return false;
    }
}

void Project::Update(const double* now)
{
    for (Layer& layer : layers_) {
        layer.NotifyObservers(nullptr);
    }
    if (link_) {
        link_->Update(now);
    }
}

void Project::Shutdown()
{
    layers_.clear();
    masterFixtures_.reset();
    layerFixtures_.reset();
    if (renderLayerManager_) {
        // The service was given a plain pointer to the manager, so it must let go before the
        // manager is destroyed.
        RenderLayerManagerService::Instance()->Detach();
        renderLayerManager_->Shutdown();
        renderLayerManager_.reset();
    }
    renderLayerHost_.reset();
    // Drops this object's share only; the link lives on while another shared pointer holds it.
    link_.reset();
}

Layer* Project::GetLayer(int32_t index) noexcept
{
    // Checked while still signed: cast to size_t, -1 would become a huge index.
    if (index < 0 || index >= GetLayerCount()) {
        return nullptr;
    }
    return &layers_[static_cast<std::size_t>(index)];
}

void Project::ShowMessage(const std::wstring& text) const
{
    // Passed as an argument, not as the format, so a percent sign in the text is printed as it is.
    ZEL_LOG_INFO("%s", WideToUtf8(text).c_str());
    if (host_.showMessage) {
        host_.showMessage(text);
    }
}

void Project::OpenGraphicsRuntimePage() const
{
    // The host's callback comes first, then the system service; with neither, no page opens.
    if (host_.openWebPage) {
        host_.openWebPage(kGraphicsRuntimePage);
    } else if (System* system = System::Get()) {
        system->OpenURL(kGraphicsRuntimePage);
    }
}

// Uses no project state and returns a list that the caller owns. The built-in folder is loaded
// before the user's, both into the same list.
std::unique_ptr<FixtureList> Project::LoadFixtures(const wchar_t* builtinFolder, const wchar_t* userFolder)
{
    auto fixtures = std::make_unique<FixtureList>();
    fixtures->Init();
    fixtures->LoadFolder(Path(builtinFolder, true), kFixturePattern);
    fixtures->LoadFolder(Path(userFolder), kFixturePattern);
    return fixtures;
}
