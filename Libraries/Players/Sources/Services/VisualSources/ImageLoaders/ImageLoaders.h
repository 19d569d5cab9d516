#pragma once

#include "Services/VisualSources/VisualHandler.h"

// The handlers of still pictures: one file kind each, all making ImageSources.
class ImageLoader : public VisualHandler {
public:
    VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest) override;
    bool CanHandle(int fileKind) override { return fileKind == fileKind_; }

protected:
    ImageLoader(int fileKind, int imageType)
        : fileKind_(fileKind)
        , imageType_(imageType)
    {
    }

private:
    int fileKind_;
    int imageType_;
};

class JPEGLoader final : public ImageLoader {
public:
    JPEGLoader()
        : ImageLoader(1, 1)
    {
    }
    uint32_t GetHandlerCode() override { return HandlerCode('J', 'P', 'E', 'G'); }
    const wchar_t* GetHandlerName() override { return L"JPEG Loader"; }
};

class BMPLoader final : public ImageLoader {
public:
    BMPLoader()
        : ImageLoader(2, 2)
    {
    }
    uint32_t GetHandlerCode() override { return HandlerCode('B', 'M', 'P', ' '); }
    const wchar_t* GetHandlerName() override { return L"BMP Loader"; }
};

class PNGLoader final : public ImageLoader {
public:
    PNGLoader()
        : ImageLoader(4, 4)
    {
    }
    uint32_t GetHandlerCode() override { return HandlerCode('P', 'N', 'G', ' '); }
    const wchar_t* GetHandlerName() override { return L"PNG Loader"; }
};

class GIFLoader final : public ImageLoader {
public:
    GIFLoader()
        : ImageLoader(3, 3)
    {
    }
    uint32_t GetHandlerCode() override { return HandlerCode('G', 'I', 'F', ' '); }
    const wchar_t* GetHandlerName() override { return L"GIF Loader"; }
};
