#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/container/static_vector.hpp>

#include "Engine/QoxIntegration.h"
#include "Model/Layer.h"
#include "System/T_Singleton.h"

class FixtureList;
class QoxIntegrationJyrService;
class RenderLayerHost;
class RenderLayerManager;

// The show container of the media server: the playback layers, the master
// and layer fixture personalities, the render-layer manager and the link to
// the video-mapping integration library. Started once by the start-up's
// second stage, driven by the main frame's heartbeat and shut down when the
// main frames close. Everything runs on the user-interface thread; the
// engine reads the layers, which never move while the project holds them.
class Project : public T_Singleton<Project> {
public:
    static constexpr int32_t kMaxLayers = 36;
    static constexpr const wchar_t* kMessageCaption = L"Zelkor Pravion";
    // Where the graphics drivers of this system are explained.
    static constexpr const wchar_t* kGraphicsRuntimePage = L"https://wiki.debian.org/GraphicsCard";

    // What the start-up needs from outside the model.
    struct Host {
        // The integration library's entry.
        QoxIntegrationEntry integrationEntry = GetLinkedQoxIntegrationEntry();
        // Shows a message box with kMessageCaption, an information icon and
        // an OK button, and returns when it is closed. Without it the text
        // is only logged.
        std::function<void(const std::wstring& text)> showMessage;
        // Opens a web page in a new browser window. Without it the installed
        // system service opens it.
        std::function<void(const std::wstring& url)> openWebPage;
    };

    ~Project() override;

    // Before Initialize.
    void SetHost(Host host) { host_ = std::move(host); }

    // Starts the integration link, the render layers, layerCount layers (a
    // count above kMaxLayers throws the container's capacity error) and the
    // fixture lists. x and y are the splash window's position. False, after
    // telling the user, when the link does not start.
    bool Initialize(int32_t layerCount, bool ultorMode, int32_t x, int32_t y);

    // Every user-interface tick: changed layers tell their observers, in
    // layer order; then the link polls the video-mapping editor.
    void Update(const double* now);

    // Destroys the layers, the fixture lists and the render-layer manager and
    // lets go of the link. A second call finds nothing to do.
    void Shutdown();

    int32_t GetLayerCount() const noexcept { return static_cast<int32_t>(layers_.size()); }
    // Null outside 0 .. count - 1.
    Layer* GetLayer(int32_t index) noexcept;

    // Null before Initialize and after Shutdown.
    FixtureList* GetMasterFixtures() const noexcept { return masterFixtures_.get(); }
    FixtureList* GetLayerFixtures() const noexcept { return layerFixtures_.get(); }
    RenderLayerManager* GetRenderLayerManager() const noexcept { return renderLayerManager_.get(); }
    const std::shared_ptr<QoxIntegrationJyrService>& GetIntegrationLink() const noexcept { return link_; }

protected:
    friend class T_Singleton<Project>;
    Project();

private:
    bool StartIntegrationLink(int32_t x, int32_t y);
    void ShowMessage(const std::wstring& text) const;
    void OpenGraphicsRuntimePage() const;
    static std::unique_ptr<FixtureList> LoadFixtures(const wchar_t* builtinFolder, const wchar_t* userFolder);

    Host host_;
    std::unique_ptr<FixtureList> masterFixtures_;
    std::unique_ptr<FixtureList> layerFixtures_;
    std::unique_ptr<RenderLayerHost> renderLayerHost_;
    std::unique_ptr<RenderLayerManager> renderLayerManager_;
    std::shared_ptr<QoxIntegrationJyrService> link_;
    boost::container::static_vector<Layer, kMaxLayers> layers_;
};
