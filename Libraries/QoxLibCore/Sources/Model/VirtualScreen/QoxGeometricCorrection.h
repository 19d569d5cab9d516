#pragma once

#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

// The warp grid of a geometric correction: its texture coordinates are
// written by its owner from the display's part of the group picture.
class QoxGeometryGridGeomCorrection : public QoxGeometryGridSampling {
public:
    QoxGeometryGridGeomCorrection(Vertices& vertices, Qoxuid groupId, Qoxuid correctionId,
                                  VirtScreenGridNotifier* notifier, const Zel::Vector2D<float>& aspect);

    void SendControlPointSelectionUpdate() override;
    void SendGhostControlPointUpdate() override;

private:
    void send(uint8_t kind);
};

// The warp of one display's picture, owned by its span element.
class QoxGeometricCorrection : public QoxVirtualScreen {
public:
    QoxGeometricCorrection(QoxOutputGroup* group, Qoxuid id, Zel::Vector2D<float> aspect);

    void saveLeadingAttributes(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    // A correction keeps its name, visibility, lock, size and geometry type.
    void Remove(bool) override {}
    void SetName(const std::string&, bool) override {}
    void SetVisible(bool, bool) override {}
    void SetLocked(bool, bool) override {}
    void Resize(const Zel::Rectangle&, bool) override {}
    bool ChangeGeometryModifier(const EVIRTSCREENTGEOMTYPE&, bool) override { return false; }
    QoxVirtualScreenCommonParameters* GetCommonParameters() override { return nullptr; }

    void Reconstruct(bool notify) override;
    void Move(Zel::Vector2D<float> delta, bool notify) override;
    void AspectRatioHasChanged(Zel::Vector2D<float> aspect, bool notify) override;
    void SetSelectedCornerBox(int index, bool notify) override;
    void sendSelectedCornerBoxUpdate() override;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }
    // Position and size in texture coordinates of the group picture.
    void UpdateTextureCoords(Zel::Vector2D<float> position, Zel::Vector2D<float> size, bool notify);
    QoxGeometryGridGeomCorrection* GetCorrectionGrid() const;

protected:
    ~QoxGeometricCorrection() override = default;
    std::unique_ptr<QoxGeometry> makeGeometry(EVIRTSCREENTGEOMTYPE) override { return nullptr; }

private:
    void notifyCorrection(uint8_t kind) const;

    bool enabled_ = false;
    bool restoring_ = false;
};
