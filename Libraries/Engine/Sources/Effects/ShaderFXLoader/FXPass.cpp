/*
 * Builds render passes from "pass" elements and makes deep copies of them. Parsing starts from the
 * defaults of the class and overwrites a field only when its attribute is present, so a missing
 * attribute is not an error. The first rejected attribute discards the whole pass, and one
 * discarded pass discards the list. Keywords are stored as their position in a keyword list.
 */
#include "Effects/ShaderFXLoader/FXPass.h"

#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"

namespace {

// A "true"/"false" attribute; false after logging the syntax line.
bool ReadSwitch(const TiXmlElement& element, const char* name, const char* message, int& field)
{
    // An absent attribute counts as success and leaves the field alone; only a text other than
    // "true" or "false" fails. The message is used as a format string and must hold one "%ls" for
    // the text.
    const std::optional<std::wstring> text = FXParsing::Attribute(element, name);
    if (!text) {
        return true;
    }
    const std::optional<bool> value = FXParsing::ReadBool(*text);
    if (!value) {
        ZEL_LOG_INFO(message, text->c_str());
        return false;
    }
    field = *value ? 1 : 0;
    return true;
}

bool ReadSwitch(const TiXmlElement& element, const char* name, const char* message, bool& field)
{
    // Starts from the field's present value, so writing the result back changes nothing when the
    // attribute is absent or malformed.
    int value = field ? 1 : 0;
    const bool read = ReadSwitch(element, name, message, value);
    field = value != 0;
    return read;
}

bool ReadNumber(const TiXmlElement& element, const char* name, const char* message, float& field)
{
    const std::optional<std::wstring> text = FXParsing::Attribute(element, name);
    // Only the start of the text has to be a number, so "90deg" gives 90. On failure the field
    // keeps its value.
    if (text && !FXParsing::ReadFloat(*text, field)) {
        ZEL_LOG_INFO(message, text->c_str());
        return false;
    }
    return true;
}

} // namespace

FXPass::FXPass() = default;
FXPass::~FXPass() = default;

// Written out because the condition is held by a unique pointer and has to be cloned. A field
// added to the class must be added here too, or copies will silently take its default instead of
// the source's value.
FXPass::FXPass(const FXPass& other)
    : vertexShader(other.vertexShader)
    , pixelShader(other.pixelShader)
    , inputCount(other.inputCount)
    , inputs(other.inputs)
    , renderTarget(other.renderTarget)
    , shape(other.shape)
    , depthTest(other.depthTest)
    , cullMode(other.cullMode)
    , fillMode(other.fillMode)
    , alphaBlending(other.alphaBlending)
    , blendOperation(other.blendOperation)
    , sourceBlend(other.sourceBlend)
    , destinationBlend(other.destinationBlend)
    , clearDepthFirst(other.clearDepthFirst)
    , clearColourFirst(other.clearColourFirst)
    , perspective(other.perspective)
    , fieldOfView(other.fieldOfView)
    , aspectRatio(other.aspectRatio)
    , nearPlane(other.nearPlane)
    , farPlane(other.farPlane)
    , viewPoint(other.viewPoint)
    , condition(other.condition != nullptr ? std::make_unique<FXPassCondition>(*other.condition) : nullptr)
{
}

std::unique_ptr<FXPass> FXPass::Parse(const TiXmlElement& element)
{
    using FXParsing::Attribute;
    auto pass = std::make_unique<FXPass>();
    if (auto text = Attribute(element, "vertex_shader")) {
        pass->vertexShader = *text;
    }
    if (auto text = Attribute(element, "pixel_shader")) {
        pass->pixelShader = *text;
    }
    // Unit 0 is read apart from the loop because it does not affect the input count, which starts
    // at 2. A pass that names only unit 0 still has two inputs, the second with its default name.
    if (auto text = Attribute(element, "texture_sampler_0")) {
        pass->inputs[0] = *text;
    }
    for (int unit = 1; unit < kMaxInputs; ++unit) {
        const std::string name = "texture_sampler_" + std::to_string(unit);
        const std::optional<std::wstring> text = Attribute(element, name.c_str());
        if (!text) {
            continue;
        }
        const std::string before = "texture_sampler_" + std::to_string(unit - 1);
        // Unit 1 is exempt, since unit 0 has a default name to fall back on. From unit 2 on the
        // unit before must be given: with units 1 and 3 but not 2, the pass is rejected at unit 3.
        if (unit >= 2 && element.Attribute(before.c_str()) == nullptr) {
            ZEL_LOG_INFO("Pass defines \"%s\" but not \"%s\"", name.c_str(), before.c_str());
            return nullptr;
        }
        pass->inputs[static_cast<size_t>(unit)] = *text;
        // Units are visited in rising order, so the last one given decides the count: units 0 to 3
        // give 4.
        pass->inputCount = unit + 1;
    }
    if (auto text = Attribute(element, "render_target")) {
        pass->renderTarget = *text;
    }
    if (auto text = Attribute(element, "shape")) {
        pass->shape = *text;
    }
    if (!ReadSwitch(element, "ZEnable", "Pass parameter \"ZEnable\" syntax error: %ls", pass->depthTest)) {
        return nullptr;
    }
    if (auto text = Attribute(element, "cullmode")) {
        // The position is the stored code: "front" 0, "back" 1, "none" 2, and -1 for an unknown
        // word, which rejects the pass.
        pass->cullMode = FXParsing::IndexOf(*text, {L"front", L"back", L"none"});
        if (pass->cullMode < 0) {
            ZEL_LOG_INFO("Unknown pass \"cullmode\": %ls", text->c_str());
            return nullptr;
        }
    }
    if (auto text = Attribute(element, "fillmode")) {
        pass->fillMode = FXParsing::IndexOf(*text, {L"solid", L"line", L"point"});
        if (pass->fillMode < 0) {
            ZEL_LOG_INFO("Unknown pass \"fillmode\": %ls", text->c_str());
            return nullptr;
        }
    }
    if (!ReadSwitch(element, "alpha_blend_enable", "Pass parameter \"alpha_blend_enable\" syntax error: %ls",
                    pass->alphaBlending)) {
        return nullptr;
    }
    // Unlike the cull and fill modes, the three blend names are not checked here: an unknown name
    // is stored as -1 and parsing goes on.
    if (auto text = Attribute(element, "blending_op")) {
        pass->blendOperation = ParseBlendOperation(*text);
    }
    if (auto text = Attribute(element, "src_blend")) {
        pass->sourceBlend = ParseSourceBlend(*text);
    }
    if (auto text = Attribute(element, "dst_blend")) {
        pass->destinationBlend = ParseDestinationBlend(*text);
    }
    // The chain stops at the first failure, so a single message is logged even when several
    // numbers are malformed.
    if (!ReadNumber(element, "fov", "Pass FOV syntaxt error: \"%ls\"", pass->fieldOfView) ||
        !ReadNumber(element, "aspect_ratio", "Pass aspect ratio syntaxt error: \"%ls\"", pass->aspectRatio) ||
        !ReadNumber(element, "zmin", "Pass zmin syntaxt error: \"%ls\"", pass->nearPlane) ||
        !ReadNumber(element, "zmax", "Pass zmax syntaxt error: \"%ls\"", pass->farPlane)) {
        return nullptr;
    }
    if (auto text = Attribute(element, "view_point")) {
        // Coordinates the text does not give keep their defaults.
        if (FXParsing::ReadFloats(*text, pass->viewPoint.data(), 3) == 0) {
            ZEL_LOG_INFO("Pass view point syntaxt error: \"%ls\"", text->c_str());
            return nullptr;
        }
    }
    if (auto text = Attribute(element, "condition")) {
        // A present but blank attribute also yields null and rejects the pass, whereas an absent
        // one leaves the pass without a condition.
        pass->condition = FXPassCondition::Parse(*text);
        if (pass->condition == nullptr) {
            ZEL_LOG_INFO("Pass parameter \"condition\" syntax error: %ls", text->c_str());
            return nullptr;
        }
    }
    if (!ReadSwitch(element, "ResetZBuffer", "Pass parameter \"ResetZBuffer\" syntax error: %ls",
                    pass->clearDepthFirst) ||
        !ReadSwitch(element, "ResetColorBuffer", "Pass parameter \"ResetColorBuffer\" syntax error: %ls",
                    pass->clearColourFirst) ||
        !ReadSwitch(element, "perspective", "Pass parameter \"perspective\" syntax error: %ls", pass->perspective)) {
        return nullptr;
    }
    return pass;
}

std::unique_ptr<FXPassList> ParsePassList(const TiXmlElement& element)
{
    auto list = std::make_unique<FXPassList>();
    // An element without any "pass" child fails like a malformed one. Passes parsed before a
    // failure are freed with the list.
    if (!FXParsing::ParseChildren(element, "pass", FXPass::Parse, *list) || list->empty()) {
        return nullptr;
    }
    return list;
}

FXPassList CopyPassList(const FXPassList& list)
{
    FXPassList copy;
    copy.reserve(list.size());
    for (const std::unique_ptr<FXPass>& pass : list) {
        // Each pass is cloned, so changing a pass in the copy does not reach the source list.
        copy.push_back(std::make_unique<FXPass>(*pass));
    }
    return copy;
}

int ParseBlendOperation(std::wstring_view name)
{
    // The order fixes the codes, from "add" 0, the default of a pass, to "max" 4.
    return FXParsing::IndexOf(name, {L"add", L"subtract", L"reverse_subtract", L"min", L"max"});
}

int ParseSourceBlend(std::wstring_view name)
{
    // "src_alpha" is at position 4, which is the default source blend of a pass, so inserting a
    // name before it would shift that default.
    return FXParsing::IndexOf(name, {L"zero", L"one", L"dst_color", L"inv_dst_color", L"src_alpha", L"inv_src_alpha",
                          L"dst_alpha", L"inv_dst_alpha"});
}

int ParseDestinationBlend(std::wstring_view name)
{
    // Positions 2 and 3 name the source colour here but the destination colour in the source list,
    // so a code has meaning only together with its own list. "inv_src_alpha" at 5 is the default.
    return FXParsing::IndexOf(name, {L"zero", L"one", L"src_color", L"inv_src_color", L"src_alpha", L"inv_src_alpha",
                          L"dst_alpha", L"inv_dst_alpha"});
}
