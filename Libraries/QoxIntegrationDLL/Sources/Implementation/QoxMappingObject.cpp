/*
 * Builds an output model from a mapping file, or makes up a default one, and answers the host's
 * questions about its zones, canvas and windows. Create sets up the mask pool and the output
 * manager, restores the document into the manager and then loads the masks the restored surfaces
 * name. The queries read from the manager and its canvas, and have an answer for the time when
 * either is absent.
 */
#include "Implementation/QoxMappingObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml2.h>

#include "GPU/Service/GPULayout.h"
#include "Log/ZelLog.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// True when one of the group's displays covers the desktop point. All four edges count as inside,
// so a display spanning 0 to 1920 holds x = 1920. Outputs without an attached display are passed
// over.
bool HoldsPoint(const QoxOutputGroup& group, int64_t x, int64_t y)
{
    for (auto it = group.GetOutputIteratorBegin(); it != group.GetOutputIteratorEnd(); ++it) {
        const GPU::GPUAdapterOutput* display = it->second->GetGPUAdapterOutput();
        if (display != nullptr && display->desktopLeft <= x && x <= display->desktopRight &&
            display->desktopTop <= y && y <= display->desktopBottom) {
            return true;
        }
    }
    return false;
}

} // namespace

QoxMappingObject::QoxMappingObject(IQoxIntegrationService& service, GPU::GPUService& gpu) noexcept
    : service_(&service), gpu_(gpu)
{
    service_->AddRef();
}

QoxMappingObject::~QoxMappingObject() { Destroy(); }

// The model goes before the mask pool, whose sources its surfaces use. The service comes last,
// because dropping that reference may destroy it and the GPU service with it. The pointer is
// emptied before Release, so a second run does not release twice.
void QoxMappingObject::Destroy()
{
    manager_.reset();
    if (masks_) {
        masks_->Destroy();
        masks_.reset();
    }
    if (service_ != nullptr) {
        std::exchange(service_, nullptr)->Release();
    }
}

int64_t QoxMappingObject::AddRef() { return ++references_; }

int64_t QoxMappingObject::Release()
{
    const int64_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

int32_t QoxMappingObject::Create(const QOXINTEGRATION_MAPPING_DESC& desc, int32_t hostWindowX, int32_t hostWindowY)
{
    ZEL_LOG_INFO("Creating a mapping in QoxIntegration library");
    masks_.reset();
    masks_ = std::make_unique<QoxMaskSourcePool>();
    masks_->Init(&gpu_);
    manager_.reset();
    manager_ = std::make_unique<QoxOutputManager>();
    manager_->Init(&gpu_);
    manager_->RegenerateGPULayout(false);

    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(desc.mappingPath, "rb"));
    if (!file) {
        ZEL_LOG_INFO("Mapping file does not exist (%s).", desc.mappingPath);
        ZEL_LOG_INFO("Creating a temporary mapping in the memory of the application");
        CreateDefaultFullscreenSurfaces(hostWindowX, hostWindowY);
        return 0;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // An empty file fails here too and ends in the temporary mapping. A well-formed document with
    // another root passes this test and is refused below with -5.
    if (document.LoadFile(file.get()) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_INFO("Could not load mapping file (%s) (%s: %s)", desc.mappingPath, document.ErrorName(),
                     document.ErrorStr());
        ZEL_LOG_INFO("Creating a temporary mapping in the memory of the application");
        CreateDefaultFullscreenSurfaces(hostWindowX, hostWindowY);
        return 0;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("MIROVANE");
    if (root == nullptr) {
        ZEL_LOG_INFO("Could not find master node");
        return -5;
    }
    // The model is restored from the root's first child element, whatever its name; later siblings
    // are not handed on.
    const tinyxml2::XMLElement* content = root->FirstChildElement();
    if (content == nullptr) {
        return -1;
    }
    if (!manager_->Restore(content)) {
        ZEL_LOG_INFO("Parse error");
        return -5;
    }
    // Has to follow Restore, since the mask paths are read from the restored surfaces.
    reloadMasks();
    return 0;
}

void QoxMappingObject::CreateDefaultFullscreenSurfaces(int32_t x, int32_t y)
{
    if (!manager_) {
        return;
    }
    // The group under the point is disabled and the others are enabled. With two displays side by
    // side, spanning x from 0 to 1919 and from 1920 to 3839, a point at x = 100 on the first turns
    // its group off and the second one on.
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        it->second->SetEnable(!HoldsPoint(*it->second, x, y), true);
    }
    std::vector<std::string> walked;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup& group = *it->second;
        // Counts the earlier groups of the same name. Skipped groups count as well, because the
        // name is recorded before the skip. Two groups called A give "Default Surface (A)" and
        // "Default Surface (A) (1)".
        const auto same = std::count(walked.begin(), walked.end(), group.GetName());
        std::string name = "Default Surface (" + group.GetName() + ")";
        if (same > 0) {
            name += " (" + std::to_string(same) + ")";
        }
        walked.push_back(group.GetName());
        if (group.IsInitialSurfaceCreated() || group.GetDisplayInfo().active == 0) {
            continue;
        }
        const Qoxuid id = manager_->CreateNewVirtualScreen(group.GetId(), VSGEOM_ROTRECTANGLE);
        if (!id.IsValid()) {
            return;
        }
        if (QoxVirtualScreenOutput* output = group.GetVirtualScreenOutput(id)) {
            if (auto* geometry = dynamic_cast<QoxGeometryRotRectangle*>(output->GetGeometry())) {
                geometry->SetAngle(0.0f);
                geometry->SetRectangle({{0.0f, 0.0f}, {1.0f, 1.0f}});
            }
            output->SetName(name, true);
            if (QoxVirtualScreenSampling* sampling = output->GetSampling()) {
                sampling->SetName(name, true);
            }
            output->Reconstruct(true);
        }
        group.SetInitialSurfaceCreated(true);
    }
    if (QoxCanvas* canvas = manager_->GetCanvas()) {
        canvas->RegenerateCanvasZones(nullptr, true);
    }
}

void QoxMappingObject::reloadMasks()
{
    if (!manager_ || !masks_) {
        return;
    }
    auto eachSurface = [this](auto&& use) {
        for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
            for (const auto& [id, output] : it->second->GetVirtualScreenOutputs()) {
                use(*output);
            }
        }
    };
    // Every surface lets go of its mask before the pool drops its sources, and only then are masks
    // loaded again. In a single pass, emptying the pool would also remove sources that surfaces
    // had just been given.
    eachSurface([](QoxVirtualScreenOutput& output) { output.MaskUnload(false); });
    masks_->RemoveAllSources();
    eachSurface([this](QoxVirtualScreenOutput& output) {
        const std::wstring path = output.GetMaskSourcePath().GetPath();
        // A surface without a mask path is given null, and the pool is not asked.
        output.SetMaskSource(path.empty() ? nullptr : masks_->LoadSourceImage(path));
    });
}

void QoxMappingObject::RegenerateGPULayout()
{
    if (manager_) {
        manager_->RegenerateGPULayout(false);
    }
}

bool QoxMappingObject::AreThereAnyFullscreenWindowsEnabled()
{
    if (!manager_) {
        return false;
    }
    for (auto group = manager_->GetOutputGroupIteratorBegin(); group != manager_->GetOutputGroupIteratorEnd();
         ++group) {
        for (auto it = group->second->GetOutputIteratorBegin(); it != group->second->GetOutputIteratorEnd(); ++it) {
            // An output counts only if it has settings, has an attached display, is enabled and
            // uses one of the two fullscreen modes. The service's InitEngine refuses a mapping
            // that has no such output.
            const GPU::DisplaySettingsOutputPtr& settings = it->second->GetDisplaySettingsOutput();
            if (settings && it->second->GetGPUAdapterOutput() != nullptr && settings->enabled_ &&
                (settings->usageType_ == GPU::DisplaySettingsOutputUsage::FullscreenOwnMode ||
                 settings->usageType_ == GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode)) {
                return true;
            }
        }
    }
    return false;
}

int32_t QoxMappingObject::GetRenderZoneCount()
{
    const QoxCanvas* canvas = manager_ ? manager_->GetCanvas() : nullptr;
    return canvas != nullptr ? static_cast<int32_t>(canvas->GetZones().size()) : 0;
}

int32_t QoxMappingObject::GetRenderZones(std::vector<QOX_IPC_DATA::RenderZoneInfo>& zones)
{
    const QoxCanvas* canvas = manager_ ? manager_->GetCanvas() : nullptr;
    if (canvas == nullptr) {
        return -1;
    }
    const std::vector<QOX_IPC_DATA::RenderZoneInfo>& source = canvas->GetZones();
    // The caller can size the array from GetRenderZoneCount. Any other size copies nothing: with 3
    // zones, arrays of 2 and of 4 both give -10.
    if (zones.size() != source.size()) {
        return -10;
    }
    // An empty vector may return a null data pointer, which memcpy must not be given.
    if (!source.empty()) {
        std::memcpy(zones.data(), source.data(), source.size() * sizeof(QOX_IPC_DATA::RenderZoneInfo));
    }
    return 0;
}

int32_t QoxMappingObject::GetCanvasInfo(QOX_IPC_DATA::CanvasInfo& canvas)
{
    const QoxCanvas* own = manager_ ? manager_->GetCanvas() : nullptr;
    if (own == nullptr) {
        return -1;
    }
    // Bytes 12 to 15, the fullscreen flags, stay the host's.
    canvas.width = own->GetCanvasResolution().x;
    canvas.height = own->GetCanvasResolution().y;
    canvas.adapter = 0;
    return 0;
}
