/*
 * Turns one XML description into a visual that can be played. Load builds the pictures, render
 * targets, cameras and passes, CreateResources prepares them for the engine's renderer, and
 * DoStart readies them to draw. Each DoTrigger then renders one frame by running the passes in
 * file order, and GetTexture hands out the main target. Two flags guard the order of calls:
 * DoStart needs resourcesReady_, while drawing and GetTexture need started_. GetBitmap stands
 * apart, building a still from the thumbnail without a start.
 */
#include "Generators/Generator.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <tinyxml.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "Breakpad/Breakpad.h"
#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Generators/Audio/GeneratorAudioSystem.h"
#include "Hash/ZelMD5.h"
#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "Services/VisualSources/VisualSizer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/BitmapResourceService.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "System/TimeService.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

// The identity: the digest of the resolved path as 32-bit little-endian characters.
VisualSource::FileDigest DigestOf(const Path& file)
{
    const std::wstring text = file.GetPath();
    Zel::MD5 md5;
    // Each character is fed as four bytes, low byte first, so the digest does not hang on the
    // width or byte order of wchar_t: 'A' (0x41) goes in as 41 00 00 00. Changing this changes the
    // identity of every generator.
    for (const wchar_t c : text) {
        const auto code = static_cast<uint32_t>(c);
        const std::byte bytes[4] = {std::byte(code & 0xFFU), std::byte((code >> 8) & 0xFFU),
                                    std::byte((code >> 16) & 0xFFU), std::byte((code >> 24) & 0xFFU)};
        md5.update(bytes, sizeof bytes);
    }
    md5.finalize();
    return md5.digest();
}

// The picture beside the file: its last three characters become "jpg".
Path ThumbnailOf(const Path& file)
{
    std::wstring text = file.GetText();
    // The min keeps the subtraction from wrapping below zero on a text shorter than three
    // characters, which is then replaced whole. "plasma.xml" gives "plasma.jpg".
    text.replace(text.size() - std::min<size_t>(3, text.size()), std::wstring::npos, L"jpg");
    return Path(text, true);
}

} // namespace

// Until Load reads the real name, the file's text stands in for it. The main render target is
// added here, before the file's own, so passes can draw to it without declaring it and it comes
// first in a search by name.
Generator::Generator(const Path& file)
    : VisualSource(DigestOf(file))
    , name_(file.GetText())
    , file_(file)
{
    renderTargets_.push_back(std::make_unique<GeneratorRenderTarget>(GeneratorRenderTarget::kMainName));
    thumbnail_ = BitmapResourceService::Instance()->GetBitmap(ThumbnailOf(file));
}

// Defined here because the header only forward-declares PixelBuffer, and the unique_ptr to it
// needs the complete type to delete it.
Generator::~Generator() = default;

// Gives Load one exit for its faults: it logs the file and answers false, so callers can write
// "return Fail()".
bool Generator::Fail()
{
    ZEL_LOG_INFO("GENERATORS : parsing failed, file: %ls", file_.GetText().c_str());
    return false;
}

// Stops at the first fault and leaves what was read so far in the lists, so a generator that
// answered false is only fit to be dropped.
bool Generator::Load()
{
    const std::wstring path = file_.GetText();
    std::wstring text;
    // Without the resource service the text stays empty, which TinyXML reports as an error, so the
    // check after the parse covers this case too.
    if (ZelResourcesService* resources = ZelResourcesService::Get()) {
        resources->ReadWideText(text, file_, false);
    }
    TiXmlDocument document;
    document.Parse(WideToUtf8(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        ZEL_LOG_INFO("GENERATORS : could not parse XML file %ls", path.c_str());
        return Fail();
    }
    const TiXmlElement* root = document.FirstChildElement("Generator");
    if (root == nullptr) {
        ZEL_LOG_INFO("GENERATORS : Generator main node not found in file %ls", path.c_str());
        return Fail();
    }
    const std::optional<std::wstring> name = FXParsing::Attribute(*root, "name");
    if (!name) {
        ZEL_LOG_INFO("GENERATORS : Generator name not defined in file %ls", path.c_str());
        return Fail();
    }
    name_ = *name;
    SetSourceName();
    // The textures and cameras are optional, but they are read before the passes because each pass
    // is given these lists to look up names in.
    if (const TiXmlElement* textures = root->FirstChildElement("Textures")) {
        for (const TiXmlElement* e = textures->FirstChildElement("picture"); e != nullptr;
             e = e->NextSiblingElement("picture")) {
            auto picture = std::make_unique<GeneratorPicture2D>();
            if (!picture->Load(*e)) {
                return Fail();
            }
            pictures_.push_back(std::move(picture));
        }
        for (const TiXmlElement* e = textures->FirstChildElement("render_target"); e != nullptr;
             e = e->NextSiblingElement("render_target")) {
            auto target = std::make_unique<GeneratorRenderTarget>();
            if (!target->Load(*e)) {
                return Fail();
            }
            renderTargets_.push_back(std::move(target));
        }
    }
    if (const TiXmlElement* cameras = root->FirstChildElement("Cameras")) {
        for (const TiXmlElement* e = cameras->FirstChildElement("camera"); e != nullptr;
             e = e->NextSiblingElement("camera")) {
            auto camera = std::make_unique<GeneratorCamera>();
            if (!camera->Load(*e)) {
                return Fail();
            }
            cameras_.push_back(std::move(camera));
        }
    }
    const TiXmlElement* passes = root->FirstChildElement("Passes");
    if (passes == nullptr) {
        ZEL_LOG_INFO("GENERATORS : Passes node not defined for generator %ls", path.c_str());
        return Fail();
    }
    if (passes->FirstChildElement("pass") == nullptr) {
        ZEL_LOG_INFO("GENERATORS : no pass defined for generator %ls", path.c_str());
        return Fail();
    }
    // The pass gets the member lists themselves, which a processor keeps by pointer, so they must
    // stay in place as long as the passes use them.
    for (const TiXmlElement* e = passes->FirstChildElement("pass"); e != nullptr; e = e->NextSiblingElement("pass")) {
        auto pass = std::make_unique<GeneratorPass>();
        if (!pass->Load(*e, pictures_, renderTargets_, cameras_)) {
            return Fail();
        }
        // The generator needs the highest level among its modules: passes asking for 0, 2 and 1
        // make it 2. The library compares this with the machine's level.
        requiredLevel_ = std::max(requiredLevel_, pass->GetModule()->GetRequiredGPULevel());
        passes_.push_back(std::move(pass));
    }
    return true;
}

// The path is made from the name rather than the file, so a generator called "Plasma" becomes
// "#generator:Plasma". It must run after name_ has its final value.
void Generator::SetSourceName() { SetPath(Path(L"#generator:" + name_)); }

// Stops at the first part that fails and leaves those already created as they are;
// ReleaseResources clears them up.
bool Generator::CreateResources(const EngineContext& context)
{
    renderer_ = context.renderer;
    // Without a renderer the size keeps its former value, 0 by 0 at first.
    if (renderer_ != nullptr) {
        width_ = renderer_->GetSize().x;
        height_ = renderer_->GetSize().y;
    }
    for (const auto& picture : pictures_) {
        if (!picture->CreateResources(context)) {
            return false;
        }
    }
    for (const auto& target : renderTargets_) {
        if (!target->CreateResources(context)) {
            return false;
        }
    }
    for (const auto& pass : passes_) {
        if (!pass->CreateResources(context)) {
            return false;
        }
    }
    for (const auto& camera : cameras_) {
        if (!camera->CreateResources(context)) {
            return false;
        }
    }
    // Set only once every part has succeeded, so a first attempt that fails midway leaves DoStart
    // refusing.
    resourcesReady_ = true;
    return true;
}

// The counterpart of CreateResources, also after a partial one: it calls each part whether or not
// that part was created. The lists and the thumbnail stay, so resources can be created again
// later.
void Generator::ReleaseResources()
{
    // Its own targets go while the renderer they were made on still exists.
    if (started_) {
        DoStop();
    }
    for (const auto& picture : pictures_) {
        picture->ReleaseResources();
    }
    for (const auto& target : renderTargets_) {
        target->ReleaseResources();
    }
    for (const auto& pass : passes_) {
        pass->ReleaseResources();
    }
    for (const auto& camera : cameras_) {
        camera->ReleaseResources();
    }
    renderer_ = nullptr;
    resourcesReady_ = false;
}

// Starts the parts in a fixed order, with the targets and pictures before the passes.
bool Generator::DoStart()
{
    if (!resourcesReady_) {
        return false;
    }
    // The clock is read once, so all passes start from the same time.
    const double time = TimeService::Instance()->GetElapsedSeconds();
    // The chain ends at the first refusal, and later parts are never started. DoStop then stops
    // every part, so a part's Stop has to cope with not having been started.
    bool ok = std::all_of(renderTargets_.begin(), renderTargets_.end(), [](const auto& t) { return t->Start(); }) &&
              std::all_of(pictures_.begin(), pictures_.end(), [](const auto& p) { return p->Start(); }) &&
              std::all_of(passes_.begin(), passes_.end(), [time](const auto& p) { return p->Start(time); }) &&
              std::all_of(cameras_.begin(), cameras_.end(), [](const auto& c) { return c->Start(); });
    if (!ok) {
        DoStop();
        return false;
    }
    started_ = true;
    // A new start lifts a suspension left from an earlier run.
    hold_ = false;
    return true;
}

// Also serves as the clean-up of a failed start and of ReleaseResources. It frees no resources, so
// DoStart can follow directly.
void Generator::DoStop()
{
    for (const auto& target : renderTargets_) {
        target->Stop();
    }
    for (const auto& picture : pictures_) {
        picture->Stop();
    }
    for (const auto& pass : passes_) {
        pass->Stop();
    }
    for (const auto& camera : cameras_) {
        camera->Stop();
    }
    started_ = false;
}

void Generator::DoTrigger(const double& time, bool /*flag*/)
{
    // On hold nothing is drawn and newFrame_ is left alone, but GetTexture still answers with the
    // main target.
    if (!started_ || hold_) {
        return;
    }
    // The sound data is refreshed before the passes run, so that a pass reading it draws with this
    // frame's values.
    GeneratorSpectrumSystem::Instance()->Update();
    GeneratorWaveformSystem::Instance()->Update();
    // The layers draw at the engine's render size, which the generator took.
    RenderFrame({width_, height_}, time);
}

// Each target's BeginFrame is matched by an EndFrame, even when a pass throws.
void Generator::RenderFrame(GPU_OLD::Int2 size, double time)
{
    for (const auto& target : renderTargets_) {
        target->BeginFrame(size);
    }
    // An exception ends the remaining passes of this frame only. It is logged and reported here
    // and goes no further, and as the generator stays started, the next trigger tries again.
    try {
        for (const auto& pass : passes_) {
            pass->Render(size, time);
        }
    } catch (const std::exception& exception) {
        ZEL_LOG_ERROR("Exception [%s] for %ls %ls", exception.what(), L"generator", name_.c_str());
        RequestCrashReport();
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception for %ls %ls", L"generator", name_.c_str());
        RequestCrashReport();
    }
    for (const auto& target : renderTargets_) {
        target->EndFrame();
    }
    // Set after a failed frame as well, so it tells that a frame was attempted and not that every
    // pass drew.
    newFrame_ = true;
}

// Reading clears the flag, so three frames between two calls count as one. TakeNewFrame shares it,
// and whichever is called first gets the answer.
bool Generator::HasNewFrame()
{
    const bool fresh = newFrame_;
    newFrame_ = false;
    return fresh;
}

GPU_OLD::Texture2D* Generator::GetTexture(GPU_OLD::Renderer* /*renderer*/)
{
    if (!started_) {
        return nullptr;
    }
    // Found by name, and the first match wins; the constructor put the main target at the front of
    // the list.
    for (const auto& target : renderTargets_) {
        if (target->GetName() == GeneratorRenderTarget::kMainName) {
            return target->GetTexture();
        }
    }
    return nullptr;
}

// The picture stays owned by the generator, and the pointer holds until Uninit. If the buffer
// cannot be created nothing is kept, so the next call tries again.
PixelBuffer* Generator::GetBitmap()
{
    if (still_ != nullptr) {
        return still_.get();
    }
    // Without its thumbnail a generator shows an empty picture.
    const bool hasThumbnail = thumbnail_ != nullptr && thumbnail_->IsOk();
    int32_t w = hasThumbnail ? thumbnail_->GetWidth() : 1;
    int32_t h = hasThumbnail ? thumbnail_->GetHeight() : 1;
    if (hasThumbnail) {
        if (VisualSourceService* sources = VisualSourceService::Get()) {
            if (VisualSizer* sizer = sources->GetSnapshotSizer()) {
                sizer->AdjustSize(w, h);
            }
        }
    }
    // The sizer may change both sides, so they are held to at least one pixel before the buffer is
    // created.
    w = std::max(w, 1);
    h = std::max(h, 1);
    still_ = PixelBuffer::Create(w, h, 3, true);
    if (still_ == nullptr) {
        return nullptr;
    }
    if (!hasThumbnail) {
        // The pitch is the length of a row in memory and can exceed the pixels' own bytes, so
        // pitch times height clears the padding too.
        std::fill_n(still_->GetData(), static_cast<size_t>(still_->GetPitch()) * static_cast<size_t>(h), uint8_t{0});
        return still_.get();
    }
    const wxImage image = thumbnail_->ConvertToImage().Scale(w, h);
    if (BlitterService* blitter = BlitterService::Get()) {
        blitter->FromImage(image, *still_);
    }
    return still_.get();
}

// Ends the life of the pointer GetBitmap gave out. The thumbnail is kept, so a later GetBitmap
// builds the still anew.
void Generator::Uninit() { still_.reset(); }
