#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TiXmlElement;

namespace GPU_OLD {
class GraphicalObject;
class Mapping;
class Renderer;
} // namespace GPU_OLD

// The geometry a pass draws: a preset primitive or an animation.
class FXShape {
public:
    enum Kind : int { kPreset = 0, kAnimation = 1 };

    virtual ~FXShape();
    FXShape& operator=(const FXShape&) = delete;

    // A copy of its own kind, for a processor's copy of the list.
    virtual std::unique_ptr<FXShape> Clone() const = 0;
    // The pass's drawable for the renderer and the pass's mapping, owned by
    // the caller; null when it cannot be built.
    virtual std::unique_ptr<GPU_OLD::GraphicalObject> CreateGraphicalObject(GPU_OLD::Renderer* renderer,
                                                                            GPU_OLD::Mapping* mapping) = 0;

    const std::wstring& GetName() const noexcept { return name_; }
    int GetKind() const noexcept { return kind_; }

protected:
    FXShape(std::wstring name, int kind);
    FXShape(const FXShape& other) = default;

private:
    std::wstring name_;
    int kind_;
};

// The shapes of an effect: always the built-in full-target quad "none"
// first, then the preset shapes, then the animation shapes of the file.
class FXShapeList {
public:
    FXShapeList();
    FXShapeList(const FXShapeList& other);
    FXShapeList& operator=(const FXShapeList&) = delete;
    ~FXShapeList();

    // Null when any child fails (after its line).
    static std::unique_ptr<FXShapeList> Parse(const TiXmlElement& element);
    // "none" alone.
    static std::unique_ptr<FXShapeList> CreateDefault();

    // The first shape of that exact name, or null.
    FXShape* Find(std::wstring_view name) const;
    size_t GetCount() const noexcept { return shapes_.size(); }
    FXShape* GetAt(size_t i) const { return i < shapes_.size() ? shapes_[i].get() : nullptr; }

private:
    std::vector<std::unique_ptr<FXShape>> shapes_;
};
