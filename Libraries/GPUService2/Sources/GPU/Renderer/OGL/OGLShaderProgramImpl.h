#pragma once

#include "GPU/Renderer/ShaderProgram.h"

namespace GPU {

// A GLSL program; every value lives in store B.
class OGLShaderProgramImpl final : public ShaderProgramImpl {
public:
    OGLShaderProgramImpl() = default;
    ~OGLShaderProgramImpl() override;
    OGLShaderProgramImpl(const OGLShaderProgramImpl&) = delete;
    OGLShaderProgramImpl& operator=(const OGLShaderProgramImpl&) = delete;

    int32_t createShader(Renderer* renderer, boost::string_ref vertexSource, boost::string_ref pixelSource,
                         const std::vector<std::string>& defines) override;
    void ApplyShaderParameters() override;

    uint32_t GetGLProgram() const { return glProgram; }

    // The defines' lines before the source, which is handed over unchanged.
    static std::string loadShaderSrc(boost::string_ref source, const std::vector<std::string>& defines);

private:
    void ReadParameters();

    uint32_t glProgram = 0;
    // The values the program holds, as last uploaded: a value that did not
    // change is not sent again (the program's values stay with it, whichever
    // context of the share group draws with it).
    Store uploaded;
    bool anyUploaded = false;
};

} // namespace GPU
