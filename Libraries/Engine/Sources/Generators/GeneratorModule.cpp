/*
 * Feeds a pass's parameters to its module processor and resolves the names they mention to the
 * generator's textures and cameras. The searches work on lists lent by SetGeneratorResources, so
 * that call must come before LoadRessources. The module library below keeps the modules that
 * passes look up by name.
 */
#include "Generators/GeneratorModule.h"

#include <tinyxml.h>

#include "Generators/GeneratorParameter.h"
#include "Log/ZelLog.h"

// Parameters accepted before a refused one stay applied, so the processor is only usable after
// true. A pass without parameters is fine.
bool GeneratorModuleProcessor::LoadRessources(const TiXmlElement& pass)
{
    for (const TiXmlElement* child = pass.FirstChildElement("parameter"); child != nullptr;
         child = child->NextSiblingElement("parameter")) {
        std::wstring name;
        std::wstring value;
        // A parameter that cannot be read is refused like one the module refuses.
        const bool result = ReadParameterElement(*child, name, value) && LoadParameterRessources(name, value);
        if (!result) {
            // The toolkit's assertion dialogs are off in the program, so the
            // failed condition goes to the log.
            ZEL_LOG_ERROR("Assertion \"%s\" failed in %s (%s)", "result", "LoadRessources", "GeneratorModule");
            return false;
        }
    }
    return true;
}

// Pictures are searched first, so a picture hides a render target of the same name. The result
// belongs to the generator's lists, and on false the caller's pointer is untouched.
bool GeneratorModuleProcessor::FindTexture(std::wstring_view name, GeneratorTexture*& texture) const
{
    if (pictures_ != nullptr) {
        for (const std::unique_ptr<GeneratorPicture2D>& picture : *pictures_) {
            if (picture->GetName() == name) {
                texture = picture.get();
                return true;
            }
        }
    }
    if (renderTargets_ != nullptr) {
        for (const std::unique_ptr<GeneratorRenderTarget>& target : *renderTargets_) {
            if (target->GetName() == name) {
                texture = target.get();
                return true;
            }
        }
    }
    return false;
}

bool GeneratorModuleProcessor::FindCamera(std::wstring_view name, GeneratorCamera*& camera) const
{
    // A list that was never lent counts as empty, here and in the other searches.
    if (cameras_ != nullptr) {
        for (const std::unique_ptr<GeneratorCamera>& each : *cameras_) {
            if (each->GetName() == name) {
                camera = each.get();
                return true;
            }
        }
    }
    return false;
}

bool GeneratorModuleProcessor::FindRenderTargetNameContaining(std::wstring_view text, std::wstring& name) const
{
    if (renderTargets_ != nullptr) {
        for (const std::unique_ptr<GeneratorRenderTarget>& target : *renderTargets_) {
            // With targets "base", "blurA" and "blurB", the text "blur" gives "blurA". An empty
            // text matches the first target.
            if (target->GetName().find(text) != std::wstring::npos) {
                name = target->GetName();
                return true;
            }
        }
    }
    return false;
}

// One module's failure does not keep the others from being set up, and the caller gets true either
// way.
bool GeneratorModuleLibrary::CreateResources(const RenderContext& context)
{
    for (const std::unique_ptr<GeneratorModule>& module : modules_) {
        module->CreateResources(context);
    }
    return true;
}

void GeneratorModuleLibrary::ReleaseResources()
{
    for (const std::unique_ptr<GeneratorModule>& module : modules_) {
        module->ReleaseResources();
    }
}

// Add does not check for duplicates, so of two modules with one name the earlier registered is
// found. Null means no such module.
GeneratorModule* GeneratorModuleLibrary::FindModule(std::wstring_view name) const
{
    for (const std::unique_ptr<GeneratorModule>& module : modules_) {
        if (module->GetName() == name) {
            return module.get();
        }
    }
    return nullptr;
}
