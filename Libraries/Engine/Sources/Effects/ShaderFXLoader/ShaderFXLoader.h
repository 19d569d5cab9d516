#pragma once

#include <vector>

#include "System/Path.h"
#include "System/T_Singleton.h"

class EffectLibrary;

// The effects described in XML shader files. Reading the files joins this
// loader with the shader effects; until then it adds none.
class ShaderFXLoader : public T_Singleton<ShaderFXLoader> {
public:
    ~ShaderFXLoader() override = default;

    static ShaderFXLoader* GetInstance() { return Instance(); }

    // Adds the shader effects to the library.
    void LoadEffects(EffectLibrary* library);
    // Forgets the effect files.
    void Clear() { files_.clear(); }
    const std::vector<Path>& GetFiles() const noexcept { return files_; }

private:
    friend class T_Singleton<ShaderFXLoader>;
    ShaderFXLoader() = default;

    std::vector<Path> files_;
};
