/*
 * Reads a shader effect from XML, checks that its parts fit together, and builds the shader
 * programs its passes draw with. Parse fills the variable, shape, texture, sampler, shader and
 * pass lists, adds samplers for textures that are used directly by name, cross-checks the names
 * and works out the shader level needed. CreateShaderPrograms then compiles the shaders and links
 * one entry per pass, and ReleaseShaderPrograms undoes that. Passes refer to everything else by
 * name, so the checks in Parse are what later lookups rely on. The free functions at the end
 * build, copy and search texture lists.
 */
#include "Effects/ShaderFXLoader/FXCore.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <tinyxml.h>
#include <wx/translation.h>

#include "Breakpad/Breakpad.h"
#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"
#include "Renderer/Shader.h"
#include "Renderer/ShaderProgram.h"
#include "Renderer/platform_specific/OGL/ShaderCG.h"
#include "Service/GPULevelService.h"
#include "System/WideText.h"

namespace {

constexpr std::wstring_view kOutput = L"output";

bool IsReservedInput(std::wstring_view name)
{
    // These names may appear in a pass without a texture or sampler of their own, so
    // AddDefaultSamplers lets them through.
    return FXParsing::IndexOf(name, {L"input_visual", L"input_visual_B", L"input_background", L"output",
                                     L"reserved_rgb_2_hsv", L"reserved_hsv_2_rgb"}) >= 0;
}

// The translated text, or the text itself while no catalogue has it.
std::wstring Translated(const std::wstring& text)
{
    return wxGetTranslation(wxString(text)).ToStdWstring();
}

const FXTexture_RenderTarget* AsRenderTarget(const FXTexture* texture)
{
    // The kind is checked before the cast, so other textures and null both give null.
    return texture != nullptr && texture->GetKind() == FXTexture::kRenderTarget
               ? static_cast<const FXTexture_RenderTarget*>(texture)
               : nullptr;
}

bool ProfileLevel(const std::wstring& profile, int& level)
{
    // Returns false for a profile that is not known; level is only meaningful after true.
    return GPU_OLD::CheckCgProfileShaderModel(WideToUtf8(profile).c_str(), level);
}

} // namespace

FXCore::FXCore()
    : shapes_(FXShapeList::CreateDefault())
    , textures_(CreateDefaultTextureList())
{
}

// The lists are copied in depth, so a copy can be changed or compiled without touching the other
// core. programs_ is not copied, and the copy needs its own CreateShaderPrograms before it has
// any.
FXCore::FXCore(const FXCore& other)
    : identifier_(other.identifier_)
    , category_(other.category_)
    , name_(other.name_)
    , generatesAlpha_(other.generatesAlpha_)
    , requiredLevel_(other.requiredLevel_)
    , shapes_(std::make_unique<FXShapeList>(*other.shapes_))
    , variables_(other.variables_)
    , variableDisplayNames_(other.variableDisplayNames_)
    , textures_(CopyTextureList(other.textures_))
    , samplers_(CopySamplerList(other.samplers_))
    , passes_(CopyPassList(other.passes_))
    , shaders_(CopyShaderList(other.shaders_))
{
}

FXCore::~FXCore()
{
    // The body runs before any member is destroyed, so the programs go, last one first, while the
    // shaders they were built from still exist.
    while (!programs_.empty()) {
        programs_.pop_back();
    }
}

// The first four UTF-8 bytes, the first one highest: "ABCD" gives 0x41424344. Shorter texts are
// filled with zero bytes, so "AB" gives 0x41420000, and further bytes are ignored.
uint32_t FXCore::PackIdentifier(std::wstring_view text)
{
    const std::string bytes = WideToUtf8(std::wstring(text));
    uint32_t packed = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The cast to an unsigned byte keeps bytes above 127 from spreading their sign over the
        // packed value.
        const uint8_t byte = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
        packed = (packed << 8) | byte;
    }
    return packed;
}

// Fills target, or this core when target is null. The three required attributes are checked before
// anything is written, but later sections are stored as they are read. After a false result the
// core may therefore hold a mix of new and old parts and should not be used.
bool FXCore::Parse(const TiXmlElement& root, FXCore* target)
{
    FXCore& core = target != nullptr ? *target : *this;
    using FXParsing::Attribute;

    const std::optional<std::wstring> id = Attribute(root, "id");
    // Counts wide characters, while the packing counts UTF-8 bytes. Four characters outside ASCII
    // take more than four bytes, and only the first four bytes end up in the identifier.
    if (!id || id->size() != 4) {
        ZEL_LOG_INFO("Effect \"id\" is not defined");
        return false;
    }
    const std::optional<std::wstring> name = Attribute(root, "name");
    if (!name) {
        ZEL_LOG_INFO("Effect \"name\" is not defined");
        return false;
    }
    const std::optional<std::wstring> category = Attribute(root, "category");
    if (!category) {
        ZEL_LOG_INFO("Effect \"category\" is not defined");
        return false;
    }
    const std::optional<std::wstring> alpha = Attribute(root, "generates_alpha");
    // Only the exact text "true" switches it on; a missing attribute or any other spelling means
    // false.
    const bool generatesAlpha = alpha && *alpha == L"true";
    if (const std::optional<std::wstring> icon = Attribute(root, "icon")) {
        core.iconName_ = *icon;
    } else {
        core.iconName_.clear();
        ZEL_LOG_INFO("Effect \"icon\" is undefined");
    }
    core.identifier_ = PackIdentifier(*id);
    core.generatesAlpha_ = generatesAlpha;
    core.name_ = Translated(*name);
    core.category_ = *category;

    // An absent section is allowed and resets the list, because the core may still hold an earlier
    // parse. A section that is present but wrong fails the effect. Shapes, textures, samplers and
    // shaders follow the same pattern.
    if (const TiXmlElement* element = root.FirstChildElement("variables")) {
        std::optional<FXVariableList> variables = ParseVariableList(*element);
        if (!variables) {
            return false;
        }
        core.variables_ = std::move(*variables);
    } else {
        core.variables_.clear();
    }
    // Shown to the user in the catalogue's language, as the effect's name.
    core.variableDisplayNames_.clear();
    // One name per variable in the same order, so an index means the same in both lists.
    for (const FXVariable& variable : core.variables_) {
        core.variableDisplayNames_.push_back(Translated(variable.GetDisplayName()));
    }
    if (const TiXmlElement* element = root.FirstChildElement("shapes")) {
        std::unique_ptr<FXShapeList> shapes = FXShapeList::Parse(*element);
        if (shapes == nullptr) {
            return false;
        }
        core.shapes_ = std::move(shapes);
    } else {
        core.shapes_ = FXShapeList::CreateDefault();
    }
    if (const TiXmlElement* element = root.FirstChildElement("textures")) {
        std::unique_ptr<FXTextureList> textures = ParseTextureList(*element);
        if (textures == nullptr) {
            return false;
        }
        core.textures_ = std::move(*textures);
    } else {
        // A parsed list starts with the same default textures, so they exist with or without a
        // "textures" section.
        core.textures_ = CreateDefaultTextureList();
    }
    if (const TiXmlElement* element = root.FirstChildElement("samplers")) {
        std::unique_ptr<FXSamplerList> samplers = ParseSamplerList(*element);
        if (samplers == nullptr) {
            return false;
        }
        core.samplers_ = std::move(*samplers);
    } else {
        core.samplers_.clear();
    }
    if (const TiXmlElement* element = root.FirstChildElement("shaders")) {
        std::unique_ptr<FXShaderList> shaders = ParseShaderList(*element);
        if (shaders == nullptr) {
            return false;
        }
        core.shaders_ = std::move(*shaders);
    } else {
        core.shaders_.clear();
    }
    const TiXmlElement* passes = root.FirstChildElement("passes");
    // The only section that must be there, since without passes nothing would be drawn.
    if (passes == nullptr) {
        ZEL_LOG_INFO("No pass definition found. You must define at least one pass.");
        return false;
    }
    std::unique_ptr<FXPassList> passList = ParsePassList(*passes);
    if (passList == nullptr) {
        return false;
    }
    core.passes_ = std::move(*passList);

    // Has to come before CrossCheck, which finds the texture behind a pass input through its
    // sampler.
    if (!core.AddDefaultSamplers()) {
        ZEL_LOG_INFO("Couldn't create default sampler");
        return false;
    }
    if (!core.CrossCheck()) {
        return false;
    }
    // Runs last, when every shader named by a pass is known to exist and to have a known profile.
    core.ComputeRequiredLevel();
    return true;
}

// Lets a pass name a texture directly. If a pass reads "blur" and only a texture of that name
// exists, a 2D sampler "blur" over it is added. A name that is neither reserved, a sampler nor a
// texture fails the effect.
bool FXCore::AddDefaultSamplers()
{
    const auto needs = [this](const std::wstring& name) {
        if (IsReservedInput(name) || FindSampler(samplers_, name) != nullptr) {
            return true;
        }
        if (FindTexture(textures_, name) == nullptr) {
            return false;
        }
        // Later uses of the name find this sampler in the first test, so it is added only once.
        samplers_.push_back(std::make_unique<FXSampler>(name, FXSampler::k2D, name));
        return true;
    };
    for (const std::unique_ptr<FXPass>& pass : passes_) {
        // Keeps the index within the fixed array of inputs, whatever count the pass holds.
        const int count = std::clamp(pass->inputCount, 0, FXPass::kMaxInputs);
        for (int i = 0; i < count; ++i) {
            if (!needs(pass->inputs[static_cast<size_t>(i)])) {
                return false;
            }
        }
        // The render target gets a sampler too, even if no pass reads it; "output" passes as a
        // reserved name.
        if (!needs(pass->renderTarget)) {
            return false;
        }
    }
    return true;
}

// Checks names in the order they depend on each other and stops at the first error. Later code can
// then take for granted that a pass's shaders, shape and render target exist.
bool FXCore::CrossCheck() const
{
    for (const std::unique_ptr<FXSampler>& sampler : samplers_) {
        if (FindTexture(textures_, sampler->texture) == nullptr) {
            ZEL_LOG_INFO("In sampler \"%ls\", \"%ls\" is not a texture name", sampler->name.c_str(),
                         sampler->texture.c_str());
            return false;
        }
    }
    for (size_t p = 0; p < passes_.size(); ++p) {
        const FXPass& pass = *passes_[p];
        const int i = static_cast<int>(p);
        for (const std::wstring* name : {&pass.pixelShader, &pass.vertexShader}) {
            // "none" is a valid choice and means that the pass has no shader for that stage.
            if (*name != L"none" && FindShader(shaders_, *name) == nullptr) {
                ZEL_LOG_INFO("In pass %d, \"%ls\" is not a shader name", i, name->c_str());
                return false;
            }
        }
        int level = 0;
        // Only whether the profile is known matters here; the level itself is collected later by
        // ComputeRequiredLevel.
        if (const FXShader* pixel = NamedShader(i, false); pixel != nullptr && !ProfileLevel(pixel->GetProfile(), level)) {
            ZEL_LOG_INFO("Pixel Shader \"%ls\" profile is unknown: \"%ls\".", pixel->GetName().c_str(),
                         pixel->GetProfile().c_str());
            return false;
        }
        if (const FXShader* vertex = NamedShader(i, true);
            vertex != nullptr && !ProfileLevel(vertex->GetProfile(), level)) {
            ZEL_LOG_INFO("Vertex Shader \"%ls\" profile is unknown: \"%ls\".", vertex->GetName().c_str(),
                         vertex->GetProfile().c_str());
            return false;
        }
        if (shapes_->Find(pass.shape) == nullptr) {
            ZEL_LOG_INFO("In pass %d, \"%ls\" is not a shape name", i, pass.shape.c_str());
            return false;
        }
        const bool toOutput = pass.renderTarget == kOutput;
        // "output" is not a texture, so a null here is an error only when the pass draws somewhere
        // else.
        const FXTexture* output = toOutput ? nullptr : FindTexture(textures_, pass.renderTarget);
        if (!toOutput && output == nullptr) {
            ZEL_LOG_INFO("In pass %d, \"%ls\" in not a render target name", i, pass.renderTarget.c_str());
            return false;
        }
        // Only render targets can be drawn into, whatever the pass reads.
        const FXTexture_RenderTarget* target = AsRenderTarget(output);
        if (!toOutput && target == nullptr) {
            ZEL_LOG_INFO("In pass %d, texture \"%ls\" is not a render target.", i, pass.renderTarget.c_str());
            return false;
        }
        const int count = std::clamp(pass.inputCount, 0, FXPass::kMaxInputs);
        for (int k = 0; k < count; ++k) {
            const std::wstring& input = pass.inputs[static_cast<size_t>(k)];
            // A pass cannot read the output while it draws into it.
            if (input == kOutput && toOutput) {
                ZEL_LOG_INFO("In pass %d, render target \"%ls\" is used as input and output but is not double "
                             "buffered.",
                             i, L"output");
                return false;
            }
            // Reading the output while drawing into a texture is no conflict, nor is reading a
            // texture while drawing to the output. Past this point target is not null, because a
            // pass that draws elsewhere was already required to have a render target.
            if (input == kOutput || toOutput) {
                continue;
            }
            const FXSampler* sampler = FindSampler(samplers_, input);
            // Compares the sampler's texture rather than the input's name, so a sampler "s" over
            // the target "blur" is caught as well. Reserved inputs may have no sampler and are
            // passed over. A double-buffered target may be read and drawn in the same pass.
            if (sampler != nullptr && sampler->texture == pass.renderTarget && !target->IsDoubleBuffered()) {
                ZEL_LOG_INFO("In pass %d, render target \"%ls\" is used as input and output but is not double "
                             "buffered.",
                             i, pass.renderTarget.c_str());
                return false;
            }
        }
    }
    return true;
}

void FXCore::ComputeRequiredLevel()
{
    // Starts again from zero, so a second parse can also lower it. The highest level among the
    // shaders in use wins: levels 2 and 3 give 3, and an effect without shaders stays at 0.
    // Shaders that no pass names do not count.
    requiredLevel_ = 0;
    for (size_t p = 0; p < passes_.size(); ++p) {
        for (const bool vertex : {false, true}) {
            if (const FXShader* shader = NamedShader(static_cast<int>(p), vertex)) {
                int level = 0;
                if (ProfileLevel(shader->GetProfile(), level)) {
                    requiredLevel_ = std::max(requiredLevel_, level);
                }
            }
        }
    }
}

// Null for a pass out of range, for "none" and for a name that is not in the list, so callers have
// one case to test.
FXShader* FXCore::NamedShader(int pass, bool vertex) const
{
    if (pass < 0 || static_cast<size_t>(pass) >= passes_.size()) {
        return nullptr;
    }
    const std::wstring& name = vertex ? passes_[static_cast<size_t>(pass)]->vertexShader
                                      : passes_[static_cast<size_t>(pass)]->pixelShader;
    return name == L"none" ? nullptr : FindShader(shaders_, name);
}

FXShader* FXCore::GetPassVertexShader(int pass) const { return NamedShader(pass, true); }
FXShader* FXCore::GetPassPixelShader(int pass) const { return NamedShader(pass, false); }

GPU_OLD::Shader* FXCore::GetPassVertexShaderObject(int pass) const
{
    const FXShader* shader = GetPassVertexShader(pass);
    return shader != nullptr ? shader->GetShader() : nullptr;
}

GPU_OLD::Shader* FXCore::GetPassPixelShaderObject(int pass) const
{
    const FXShader* shader = GetPassPixelShader(pass);
    return shader != nullptr ? shader->GetShader() : nullptr;
}

GPU_OLD::ShaderProgram* FXCore::GetPassProgram(int pass) const
{
    // Entries follow the passes. Null means that the index is out of range, the programs are not
    // created yet, or the pass uses no shaders.
    if (pass < 0 || static_cast<size_t>(pass) >= programs_.size()) {
        return nullptr;
    }
    return programs_[static_cast<size_t>(pass)].get();
}

// Appends to programs_ without clearing it, so programs from an earlier call must be released
// first or the entries no longer line up with the passes. On failure the programs made so far stay
// until ReleaseShaderPrograms or the destructor removes them.
bool FXCore::CreateShaderPrograms(GPU_OLD::Renderer* renderer)
{
    for (size_t p = 0; p < passes_.size(); ++p) {
        const int i = static_cast<int>(p);
        FXShader* vertex = GetPassVertexShader(i);
        // A shader shared by several passes gets here once for each of them.
        if (vertex != nullptr && !vertex->Create(renderer)) {
            ZEL_LOG_ERROR("Compiling vertex shader, effect \"%ls\", shader \"%ls\"", name_.c_str(),
                          vertex->GetName().c_str());
            return false;
        }
        FXShader* pixel = GetPassPixelShader(i);
        if (pixel != nullptr && !pixel->Create(renderer)) {
            ZEL_LOG_ERROR("Compiling pixel shader, effect \"%ls\", shader \"%ls\"", name_.c_str(),
                          pixel->GetName().c_str());
            return false;
        }
        if (vertex == nullptr && pixel == nullptr) {
            // The empty entry keeps the index of every later program equal to its pass number.
            programs_.push_back(nullptr);
            continue;
        }
        // The program factories need the concrete shader types. A shader object of another type
        // gives null here, and if neither is usable no program is made and the check after the try
        // block fails.
        auto* vertexObject = vertex != nullptr ? dynamic_cast<GPU_OLD::VertexShader*>(vertex->GetShader()) : nullptr;
        auto* pixelObject = pixel != nullptr ? dynamic_cast<GPU_OLD::PixelShader*>(pixel->GetShader()) : nullptr;
        std::unique_ptr<GPU_OLD::ShaderProgram> program;
        try {
            if (vertexObject != nullptr && pixelObject != nullptr) {
                program = GPU_OLD::ShaderProgramCG::Create(vertexObject, pixelObject);
            } else if (vertexObject != nullptr) {
                program = GPU_OLD::ShaderProgramCG::Create(vertexObject);
            } else if (pixelObject != nullptr) {
                program = GPU_OLD::ShaderProgramCG::Create(pixelObject);
            }
        } catch (const std::exception& exception) {
            ZEL_LOG_ERROR("Exception [%s] creating shader program for pass %d of shader effect %ls", exception.what(),
                          i, name_.c_str());
            RequestCrashReport();
            return false;
        } catch (...) {
            ZEL_LOG_ERROR("Unknown exception creating shader program for pass %d of shader effect %ls", i,
                          name_.c_str());
            RequestCrashReport();
            return false;
        }
        if (program == nullptr || !program->IsValid()) {
            ZEL_LOG_ERROR("Creating shader program for pass %d of shader effect %ls", i, name_.c_str());
            return false;
        }
        programs_.push_back(std::move(program));
    }
    return true;
}

// Programs go before the shaders they were linked from. The lists themselves stay, so the programs
// can be created again afterwards.
void FXCore::ReleaseShaderPrograms()
{
    while (!programs_.empty()) {
        programs_.pop_back();
    }
    for (size_t p = 0; p < passes_.size(); ++p) {
        for (const bool vertex : {true, false}) {
            // A shader used by several passes is released once for each use.
            if (FXShader* shader = NamedShader(static_cast<int>(p), vertex)) {
                shader->Release();
            }
        }
    }
}

const wchar_t* FXCore::GetVariableDisplayName(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= variableDisplayNames_.size()) {
        return nullptr;
    }
    // The pointer belongs to this core and holds until the next parse into it or its destruction.
    return variableDisplayNames_[static_cast<size_t>(i)].c_str();
}

float FXCore::GetVariableDefault(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= variables_.size()) {
        // An unknown index gets the middle value instead of an error.
        return 0.5F;
    }
    return variables_[static_cast<size_t>(i)].GetParameterDefault();
}

// The waveform is entry 0 and the spectrum entry 1 in every list that starts from here.
FXTextureList CreateDefaultTextureList()
{
    FXTextureList list;
    list.push_back(std::make_unique<FXTexture_WaveForm>());
    list.push_back(std::make_unique<FXTexture_Spectrum>());
    return list;
}

// The defaults come first, then all render targets, then all pictures, whatever their order in the
// XML. A picture P followed by a render target R gives waveform, spectrum, R, P. One invalid
// texture fails the whole list.
std::unique_ptr<FXTextureList> ParseTextureList(const TiXmlElement& element)
{
    auto list = std::make_unique<FXTextureList>(CreateDefaultTextureList());
    for (const TiXmlElement* child = element.FirstChildElement("render_target"); child != nullptr;
         child = child->NextSiblingElement("render_target")) {
        std::unique_ptr<FXTexture> texture = FXTexture_RenderTarget::Parse(*child);
        if (texture == nullptr || texture->IsInvalid()) {
            return nullptr;
        }
        list->push_back(std::move(texture));
    }
    for (const TiXmlElement* child = element.FirstChildElement("picture"); child != nullptr;
         child = child->NextSiblingElement("picture")) {
        std::unique_ptr<FXTexture> texture = FXTexture_FromFile::Parse(*child);
        if (texture == nullptr || texture->IsInvalid()) {
            return nullptr;
        }
        list->push_back(std::move(texture));
    }
    return list;
}

FXTextureList CopyTextureList(const FXTextureList& list)
{
    FXTextureList copy;
    copy.reserve(list.size());
    for (const std::unique_ptr<FXTexture>& texture : list) {
        // Each texture is cloned through its own type, and the order is kept so that indexes mean
        // the same in the copy.
        copy.push_back(texture->Clone());
    }
    return copy;
}

// Returns 0 when added and -1 for null, not the new index. Refusing null matters because
// FindTexture and CopyTextureList dereference every entry.
int AddTexture(FXTextureList& list, std::unique_ptr<FXTexture> texture)
{
    if (texture == nullptr) {
        return -1;
    }
    list.push_back(std::move(texture));
    return 0;
}

FXTexture* GetTextureAt(const FXTextureList& list, size_t i) { return i < list.size() ? list[i].get() : nullptr; }

// The first match wins, so a later texture with the same name as a default one is not found by
// name. The list keeps ownership of the result.
FXTexture* FindTexture(const FXTextureList& list, std::wstring_view name)
{
    for (const std::unique_ptr<FXTexture>& texture : list) {
        if (texture->GetName() == name) {
            return texture.get();
        }
    }
    return nullptr;
}
