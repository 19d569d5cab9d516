/*
 * Owns the displayers and starts and stops them with the engine's renderer. The Create methods for
 * single panels build an object on first use; CreateDisplayers then initialises those that exist
 * and suit the output mode. DestroyDisplayers uninitialises them but keeps the objects, so they
 * can be started again.
 */
#include "Engine/GPU/DisplayerService.h"

#include "Log/ZelLog.h"
#include "Model/Preferences.h"

DisplayerService::~DisplayerService()
{
    master_.reset();
    fullscreen_.reset();
    virtualFullscreen_.reset();
    virtualEdit_.reset();
    fastPreview_.reset();
}

MasterDisplayer* DisplayerService::CreateMasterDisplayer(wxWindow* view)
{
    // Later calls return the existing displayer and ignore the view they are given.
    if (!master_) {
        master_ = MakeMasterDisplayer(view);
        if (master_) {
            // The preview may have been switched before the panel existed, so the remembered
            // choice is applied here.
            master_->SetEnabled(masterPreview_);
        }
    }
    return master_.get();
}

FastPreviewDisplayer* DisplayerService::CreateFastPreviewDisplayer(wxWindow* view)
{
    if (!fastPreview_) {
        fastPreview_ = std::make_unique<FastPreviewDisplayer>(*this, view);
    }
    return fastPreview_.get();
}

void DisplayerService::InvalidateMainDisplayer()
{
    if (master_) {
        master_->RequestRedraw();
    }
}

void DisplayerService::EnableMasterPreview(bool enable)
{
    masterPreview_ = enable;
    if (master_) {
        master_->SetEnabled(enable);
    }
}

bool DisplayerService::CreateDisplayers(GPU_OLD::Renderer* renderer)
{
    mainRenderer_ = renderer;
    const bool mappingOutputs = Preferences::Instance()->GetDisplayOutputMode() == 1;
    // With output mode 1 the video mapping drives the outputs, so the full-screen and the virtual
    // output both stay off.
    fullscreenOutputActive_ = IsFullscreenRenderer() && !mappingOutputs;
    virtualOutputActive_ = !mappingOutputs;
    ownDisplays_ = renderer != nullptr && !mappingOutputs;
    bool result = true;
    if (master_) {
        if (!master_->Init(renderer)) {
            ZEL_LOG_ERROR("Failed to initalize Master Displayer");
            // A failure here ends the start before the other displayers are initialised.
            return false;
        }
        // After the first start this is one black frame; before it, only an
        // own renderer left from earlier is dropped.
        master_->Draw(nullptr);
    }
    if (virtualOutputActive_ && virtualFullscreen_ && !virtualFullscreen_->Init(renderer)) {
        ZEL_LOG_ERROR("Failed to initalize Virtual Displayer (Tovix or Syphon)");
        // Sharing is optional: a failure switches this output off and the start goes on.
        virtualOutputActive_ = false;
    }
    if (mappingOutputs && virtualEdit_ && !virtualEdit_->Init(renderer)) {
        ZEL_LOG_ERROR("Failed to initalize Mirovane Edit Displayer (Tovix or Syphon)");
    }
    if (fullscreenOutputActive_ && fullscreen_) {
        result = fullscreen_->Init(renderer);
        if (!result) {
            ZEL_LOG_ERROR("DisplayerService: Failed to initalize Fullscreen Displayer");
            return false;
        }
        fullscreen_->Draw(nullptr);
    }
    if (fastPreview_) {
        fastPreview_->Init(renderer);
    }
    return result;
}

void DisplayerService::DestroyDisplayers()
{
    if (fastPreview_) {
        fastPreview_->Uninit();
    }
    // The casts give the list one element type and keep null pointers null. Displayers that
    // CreateDisplayers skipped for the current mode are included, so Uninit must also work without
    // a preceding Init.
    for (Displayer* displayer : {static_cast<Displayer*>(master_.get()), static_cast<Displayer*>(fullscreen_.get()),
                                 static_cast<Displayer*>(virtualFullscreen_.get()),
                                 static_cast<Displayer*>(virtualEdit_.get())}) {
        if (displayer != nullptr) {
            displayer->Uninit();
        }
    }
}
