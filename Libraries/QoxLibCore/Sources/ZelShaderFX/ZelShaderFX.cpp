/*
 * Reads a shader-effect document from XML into a list of passes and finds passes by name. FXLoad
 * looks for the "passes" element, the list parses its "pass" children, and each pass takes its
 * attributes. A failure at any level returns null upwards, so a list is accepted whole or not at
 * all.
 */
#include "ZelShaderFX/ZelShaderFX.h"

#include <tinyxml2.h>

#include "Log/ZelLog.h"

namespace {

std::vector<std::string> SplitDefines(boost::string_ref text)
{
    std::vector<std::string> items;
    size_t start = 0;
    // The index runs one past the last character so that the end closes an item as a comma does;
    // the size test comes first and keeps text[i] in range. "A,,B" gives "A" and "B", since empty
    // items are dropped. Blanks are kept.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            if (i > start) {
                items.emplace_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return items;
}

} // namespace

std::unique_ptr<const ZelShaderFXPass> ZelShaderFXPass::parse(const tinyxml2::XMLElement& element)
{
    auto pass = std::make_unique<ZelShaderFXPass>();
    // Read before the shaders so that their error messages can name the pass. A pass without a
    // name is accepted with an empty one.
    if (const char* name = element.Attribute("name")) {
        pass->name = name;
    }
    const char* vertexShader = element.Attribute("vertex_shader");
    if (vertexShader == nullptr) {
        ZEL_LOG_INFO("ZelShaderFX: Error pass %s: vertex_shader tag not found!", pass->name.c_str());
        return nullptr;
    }
    const char* pixelShader = element.Attribute("pixel_shader");
    if (pixelShader == nullptr) {
        ZEL_LOG_INFO("ZelShaderFX: Error pass %s: pixel_shader tag not found!", pass->name.c_str());
        return nullptr;
    }
    pass->vertexShader = vertexShader;
    pass->pixelShader = pixelShader;
    if (const char* defines = element.Attribute("defines")) {
        pass->defines = SplitDefines(defines);
    }
    return pass;
}

std::unique_ptr<const ZelShaderFXPassList> ZelShaderFXPassList::parse(const tinyxml2::XMLElement& element)
{
    const tinyxml2::XMLElement* child = element.FirstChildElement("pass");
    if (child == nullptr) {
        return nullptr;
    }
    auto list = std::make_unique<ZelShaderFXPassList>();
    size_t count = 0;
    for (; child != nullptr; child = child->NextSiblingElement("pass")) {
        ++count;
        if (count > kMaxPasses) {
            // Further passes are counted but not parsed, because the static_vector has room for
            // kMaxPasses. With 43 passes, 40 are parsed and the message below reports 43.
            continue;
        }
        auto pass = ZelShaderFXPass::parse(*child);
        // One bad pass discards the whole list, including the passes already read.
        if (!pass) {
            return nullptr;
        }
        list->passes.push_back(std::move(pass));
    }
    if (count > kMaxPasses) {
        ZEL_LOG_INFO("ZelShaderFX: Error: %zu passes, at most %zu are allowed", count, kMaxPasses);
        return nullptr;
    }
    return list;
}

const ZelShaderFXPass* ZelShaderFXPassList::get_pass(boost::string_ref name) const
{
    for (const auto& pass : passes) {
        if (pass->name.size() == name.size() && boost::string_ref(pass->name) == name) {
            // The list keeps ownership; the pointer is good as long as the list lives.
            return pass.get();
        }
    }
    return nullptr;
}

bool ZelShaderFXCore::FXLoad(const tinyxml2::XMLElement& root)
{
    const tinyxml2::XMLElement* passes = root.FirstChildElement("passes");
    if (passes == nullptr) {
        ZEL_LOG_INFO("No pass definition found. You must define at least one pass.");
        return false;
    }
    auto list = ZelShaderFXPassList::parse(*passes);
    if (!list) {
        return false;
    }
    // Replaced only after a complete parse, so a failed load leaves the earlier list in place. A
    // successful one destroys that list, and with it the passes earlier callers may still point
    // to.
    passList = std::move(list);
    return true;
}
