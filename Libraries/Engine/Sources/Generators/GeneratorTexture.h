#pragma once

#include <string>

// A named texture of a generator that its passes draw with: a still picture
// or a render target.
class GeneratorTexture {
public:
    virtual ~GeneratorTexture() = default;
    const std::wstring& GetName() const noexcept { return name_; }

protected:
    explicit GeneratorTexture(std::wstring name)
        : name_(std::move(name))
    {
    }

private:
    std::wstring name_;
};

class GeneratorPicture2D : public GeneratorTexture {
public:
    explicit GeneratorPicture2D(std::wstring name)
        : GeneratorTexture(std::move(name))
    {
    }
};

class GeneratorRenderTarget : public GeneratorTexture {
public:
    explicit GeneratorRenderTarget(std::wstring name)
        : GeneratorTexture(std::move(name))
    {
    }
};

// A named camera of a generator, whose passes look through it.
class GeneratorCamera {
public:
    explicit GeneratorCamera(std::wstring name)
        : name_(std::move(name))
    {
    }
    virtual ~GeneratorCamera() = default;
    const std::wstring& GetName() const noexcept { return name_; }

private:
    std::wstring name_;
};
