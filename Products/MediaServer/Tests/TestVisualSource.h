#pragma once

#include "Services/VisualSources/VisualHandler.h"
#include "Services/VisualSources/VisualSource.h"
#include "System/FileKinds.h"
#include "System/Path.h"

// A still visual without pixels for the model's tests, which hand sources
// around by address.
class TestVisualSource : public VisualSource {
public:
    TestVisualSource() = default;
    explicit TestVisualSource(const Path& path, const FileDigest& digest = {})
        : VisualSource(digest)
    {
        SetPath(path);
    }

    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    bool IsMemoryManaged() override { return true; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    int GetKind() override { return kStillImage; }
    PixelBuffer* GetSnapshot(float) override { return nullptr; }
    void DoTrigger(const double&, bool) override {}
    bool Init() override { return true; }
    void Uninit() override {}
    bool DoStart() override { return true; }
    void DoStop() override {}
};

// Takes every visual file kind, so that any such file of the model's tests
// becomes a source whatever its bytes.
class TestVisualHandler final : public VisualHandler {
public:
    VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest) override
    {
        return new TestVisualSource(path, digest);
    }
    bool CanHandle(int kind) override
    {
        return kind != FileKind::kNone && kind != FileKind::kDirectory && kind != FileKind::kNetworkStream;
    }
    uint32_t GetHandlerCode() override { return HandlerCode('T', 'E', 'S', 'T'); }
    const wchar_t* GetHandlerName() override { return L"Test Loader"; }
};
