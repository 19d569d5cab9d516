#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/utility/string_ref.hpp>

#include "GPU/GPUObject.h"
#include "GPU/Renderer/Texture.h"
#include "GPU/Renderer/ShaderProgram.h"

class QString;
class ZelShaderFXCore;

namespace AweSome {

class ShaderArchive;

// Every shader program of the drawing layer, compiled once at start-up from
// the shader archive into a slot named by its pass. Slots change only in init.
class ShaderProgramPool {
public:
    using Program = std::shared_ptr<GPU::ShaderProgram>;

    struct Slot {
        const char* pass;
        Program ShaderProgramPool::*program;
    };
    static constexpr size_t kSlotCount = 38;
    // In the order init compiles them.
    static const std::array<Slot, kSlotCount> kSlots;

    ShaderProgramPool() = default;
    ~ShaderProgramPool() { Destroy(); }
    ShaderProgramPool(const ShaderProgramPool&) = delete;
    ShaderProgramPool& operator=(const ShaderProgramPool&) = delete;

    // 0, or -7 when the archive cannot be opened or the texture-monitor
    // document cannot be loaded. The folder ends with a separator. The
    // editor's programs read part of their documents from its resources;
    // the integration library builds its smaller set in.
    int32_t init(const GPU::RendererPtr& renderer, const std::wstring& resourceFolder);
    void Destroy();

    // The slot of that pass; null for a name without a slot.
    const Program* Find(boost::string_ref pass) const;

    int32_t createShaderFromZelShaderFX(const ZelShaderFXCore& core, boost::string_ref pass, const wchar_t* filePath,
                                        const ShaderArchive& archive, Program& out);
    int32_t createShaderFromZelShaderFXDataString(const char* text, boost::string_ref pass,
                                                  const ShaderArchive& archive, Program& out);
    int32_t createShaderFromQtResource(const QString& resource, boost::string_ref pass, const ShaderArchive& archive,
                                       Program& out);
    static int32_t CreateZelShaderFXCoreFromDataString(const char* text, std::unique_ptr<ZelShaderFXCore>& out);
    static int32_t CreateZelShaderFXCoreFromQtResource(const QString& resource,
                                                       std::unique_ptr<ZelShaderFXCore>& out);
    // The parsed document's core, or -7 with the log line written; the
    // resource names the document in that line, when there is one.
    static int32_t CreateZelShaderFXCoreFromText(const char* text, size_t size, const std::wstring* resource,
                                                 std::unique_ptr<ZelShaderFXCore>& out);

    Program shader_color_pass;
    Program shader_line_pass;
    Program shader_line_colorarg_pass;
    Program shader_textured;
    Program shader_textured_texcoparams;
    Program shader_textured_texcoparams_rect;
    Program shader_colored;
    Program shader_colored_flash;
    Program shader_coloredarg;
    Program shader_texcol;
    Program shader_texcolarg;
    Program shader_texcolarg_gamma;
    Program shader_texcolarg_gamma_pattern;
    Program shader_texflashcolarg;
    Program shader_texturedchecker;
    Program shader_texflashcolargchecker;
    Program shader_ide_textured;
    Program shader_ide_textured_rect;
    Program shader_ide_colored;
    Program shader_ide_coloredarg;
    Program shader_ide_texcol;
    Program shader_ide_texcolarg;
    Program shader_transmasktextured;
    Program shader_transmasktextured_rect;
    Program shader_transmasktexturedflash;
    Program shader_transmasktexturedcheck;
    Program shader_transmasktexturedcheckflash;
    Program shader_blackmasktextured;
    Program shader_blackmasktextured_rect;
    Program shader_blackmasktexturedflash;
    Program shader_blackmasktexturedcheck;
    Program shader_blackmasktexturedflashcheck;
    Program shader_edge_blending;
    Program shader_geocorr_helper;
    Program shader_edge_blending_pattern;
    Program shader_geocorr_helper_pattern;
    Program shader_texture_finalrender_pass;
    Program shader_texture_copy_pass;

private:
    GPU::RendererPtr renderer_;
};

} // namespace AweSome
