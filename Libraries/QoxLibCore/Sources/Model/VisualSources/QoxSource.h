#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "GPU/Renderer/Texture.h"
#include "System/Path.h"

class QImage;

// What a source is.
enum ESOURCE_TYPE : int32_t {
    ESOURCE_TYPE_IMAGE = 1,
    ESOURCE_TYPE_TYPE2 = 2,
    ESOURCE_TYPE_FRAME_SHARING = 3,
    ESOURCE_TYPE_MEDIA_SERVER = 4,
};

// Counted by hand, on the editor's main thread only.
class QoxSourceObject {
public:
    QoxSourceObject() = default;
    QoxSourceObject(const QoxSourceObject&) = delete;
    QoxSourceObject& operator=(const QoxSourceObject&) = delete;
    virtual ~QoxSourceObject() = default;

    virtual int32_t AddRef() { return ++refCount_; }
    // Destroys and deletes the object at 0.
    virtual int32_t Release();
    virtual void Destroy() = 0;

    int32_t GetRefCount() const { return refCount_; }

private:
    int32_t refCount_ = 1;
};

namespace AweSome {
class AweSomeRenderer;
}

struct SSourceControllerParams {
    GPU::RendererPtr renderer;
    // The drawing layer whose programs a controller draws with; may be null.
    AweSome::AweSomeRenderer* drawing = nullptr;
};

class QoxSourceController;

// Frees a thumbnail where the picture toolkit is linked.
struct QtImageDeleter {
    void operator()(QImage* image) const;
};

class QoxSource : public QoxSourceObject {
public:
    QoxSource(uint64_t id, ESOURCE_TYPE type, const std::wstring& path);
    ~QoxSource() override;

    void Destroy() override;
    virtual bool Init() { return true; }
    virtual void Trigger() {}
    // The controller with one reference for the caller; null when it cannot be made.
    virtual QoxSourceController* GetSourceController(SSourceControllerParams& params) = 0;
    virtual void Print() const;
    virtual void GenerateQtThumbnail() {}

    const QImage* GetQtThumbnail() const { return thumbnail_.get(); }
    void ReleaseController();

    const Path& GetPath() const { return path_; }
    const std::wstring& GetName() const { return name_; }
    ESOURCE_TYPE GetType() const { return type_; }
    uint64_t GetId() const { return id_; }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    QoxSourceController* GetController() const { return controller_; }

protected:
    Path path_;
    QoxSourceController* controller_ = nullptr;
    bool active_ = true;
    std::wstring name_;
    ESOURCE_TYPE type_;
    uint64_t id_;
    std::unique_ptr<QImage, QtImageDeleter> thumbnail_;
};

class QoxSourceController : public QoxSourceObject {
public:
    QoxSourceController(ESOURCE_TYPE type, QoxSource* source);
    ~QoxSourceController() override;

    // The last user outside the source lets the source forget its controller.
    int32_t Release() override;
    void Destroy() override;
    virtual int32_t Init(SSourceControllerParams& params) = 0;
    virtual GPU::Texture2D* GetTexture() = 0;

    QoxSource* GetSource() const { return source_; }
    uint64_t GetSourceId() const { return sourceId_; }
    // The pictures put into the texture in place since the first: a new
    // count is a new picture behind the same texture.
    uint64_t GetPictureCount() const { return pictures_; }

protected:
    void CountPicture() { ++pictures_; }

    QoxSource* source_;
    uint64_t sourceId_;
    ESOURCE_TYPE type_;
    bool released_ = false;

private:
    uint64_t pictures_ = 0;
};
