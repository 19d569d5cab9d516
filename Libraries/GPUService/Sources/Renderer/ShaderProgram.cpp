/*
 * Has the renderer drop its pointer to a program being destroyed, if there is a renderer.
 */
#include "Renderer/ShaderProgram.h"

#include "Renderer/Renderer.h"

namespace GPU_OLD {

ShaderProgram::~ShaderProgram()
{
    if (renderer_ != nullptr) {
        renderer_->ForgetShaderProgram(this);
    }
}

} // namespace GPU_OLD
