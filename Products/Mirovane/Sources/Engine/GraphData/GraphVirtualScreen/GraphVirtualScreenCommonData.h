#pragma once

#include "Model/VirtualScreen/QoxVirtualScreen.h"

namespace AweSome {
class MeshGrid;
}

// What a warp grid's aids ask of their owner, a surface side or a display's
// geometric correction.
class GraphVirtualScreenCommonData {
public:
    virtual ~GraphVirtualScreenCommonData() = default;
    virtual bool IsSelected() const = 0;
    virtual EGRAPHVIRTSCREENTYPE GetVirtualScreenType() const = 0;
    virtual int GetSelectedCornerBox() const = 0;
    virtual QoxVirtualScreen* GetVirtualScreen() const = 0;
    virtual AweSome::MeshGrid* GetStaticMesh() const = 0;
};
