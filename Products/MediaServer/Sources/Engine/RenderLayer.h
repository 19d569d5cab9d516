#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Engine/RenderLayerObject.h"

class RenderLayer;
using RenderLayerRef = boost::intrusive_ptr<RenderLayer>;

// One render zone as the render-layer manager lists it: a surface of the
// video mapping (or a fixed output), or a group of surfaces that is rendered
// as one. Groups hold one reference on each member.
class RenderLayer : public RenderLayerObject {
public:
    enum class Kind : int32_t {
        kSurface = 0,
        kGroup = 1,
    };

    // Ids of the fixed outputs.
    static constexpr uint32_t kAllOutputsId = 7895;
    static constexpr uint32_t kFullscreenDisplayId = 7896;
    static constexpr uint32_t kQuorlNetId = 7897;
    static constexpr uint32_t kStrandelId = 7898;

    // A new zone with one reference, which the caller owns: adopt it with
    // RenderLayer::Create. The fixed outputs take their own names and kinds;
    // every other id starts as "NoName" of the given kind.
    static RenderLayerRef Create(uint32_t id, Kind kind = Kind::kSurface);

    uint32_t GetId() const noexcept { return id_; }
    Kind GetKind() const noexcept { return kind_; }
    bool IsGroup() const noexcept { return kind_ == Kind::kGroup; }
    // False for the fixed outputs.
    bool IsUserLayer() const noexcept { return userLayer_; }

    const std::wstring& GetName() const noexcept { return name_; }
    // A name set here is kept by RecomputeBounds.
    void SetName(std::wstring name);
    bool HasFixedName() const noexcept { return fixedName_; }

    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }
    void SetSize(int32_t width, int32_t height) noexcept;

    // Takes a reference on the member.
    void AddMember(RenderLayer* member);
    const std::vector<RenderLayerRef>& GetMembers() const noexcept { return members_; }
    void ClearMembers() noexcept { members_.clear(); }

    // A group's extent: the largest member width and height, at least 1 x 1;
    // a group without a name of its own is named after its first member.
    // A surface keeps its size.
    void RecomputeBounds();

protected:
    RenderLayer(uint32_t id, Kind kind);
    ~RenderLayer() override = default;
    void ReleaseChildren() override { members_.clear(); }

private:
    uint32_t id_;
    Kind kind_;
    bool userLayer_ = true;
    bool fixedName_ = false;
    std::wstring name_{L"NoName"};
    int32_t width_ = 1;
    int32_t height_ = 1;
    std::vector<RenderLayerRef> members_;
};
