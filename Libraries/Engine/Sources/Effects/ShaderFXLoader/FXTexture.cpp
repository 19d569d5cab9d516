/*
 * Implements the textures an effect refers to by name. Parse reads an element into a plain
 * description, Clone copies that description, and Create makes or fetches the GPU resource and
 * sets the read pointer. Render targets that are not private instead get their texture between
 * AcquireFrameTarget and ReleaseFrameTarget. Audio objects of one kind share a static,
 * user-counted texture that the update functions refill. Picture paths are resolved against the
 * current description file, so SetCurrentFXFile has to run before pictures are parsed.
 */
#include "Effects/ShaderFXLoader/FXTexture.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "File/ZelFileName.h"
#include "GPU/GPUResourceService.h"
#include "GPU/RenderTargetPool.h"
#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "System/TimeService.h"
#include "System/WideText.h"

namespace {

constexpr std::wstring_view kReservedNames[] = {
    L"input_waveform", L"input_spectrum", L"input_visual",       L"input_visual_B",
    L"input_background", L"output",       L"reserved_rgb_2_hsv", L"reserved_hsv_2_rgb",
};

constexpr int kAudioWidth = 512;
constexpr int kAudioRows = 2;

std::wstring& CurrentFile()
{
    static std::wstring file;
    return file;
}

// One shared 512 x 2 texture per audio kind and what its updates reuse.
struct SharedAudioTexture {
    std::unique_ptr<PixelBuffer> bitmap;
    // Declared after the bitmap it is made from, so destruction drops the texture first, the same
    // order the last user's destructor follows.
    std::unique_ptr<GPU_OLD::BitmapTexture2D> texture;
    // Number of FXTexture_Audio objects whose Create succeeded; at zero the updates do nothing.
    int users = 0;
    // Frame time of the last successful upload. -1 means none yet, so a new texture is also filled
    // at frame time 0.
    double lastUpload = -1.0;
    std::vector<uint8_t> bytes;
};

SharedAudioTexture& Shared(int kind)
{
    static SharedAudioTexture waveform;
    static SharedAudioTexture spectrum;
    return kind == FXTexture::kWaveform ? waveform : spectrum;
}

int UpdateAudioTexture(int kind, double frameTime)
{
    SharedAudioTexture& shared = Shared(kind);
    // With no user there is no texture to refresh, which counts as success.
    if (shared.users == 0) {
        return 0;
    }
    // A repeated call with the identical time neither reads nor uploads again. Failures below
    // leave lastUpload alone, so a failed update is tried again even within the same frame.
    if (frameTime == shared.lastUpload) {
        return 0;
    }
    const AudioSpectrumSource* analyser = AudioSpectrumSource::Get();
    if (shared.bitmap == nullptr || shared.texture == nullptr || analyser == nullptr) {
        return -1;
    }
    // The analyser copies under its lock, into storage kept from frame to
    // frame, so the audio thread never writes what is read here.
    int bits = 0;
    const bool read =
        kind == FXTexture::kWaveform ? analyser->GetWaveform(shared.bytes, bits) : analyser->GetSpectrum(shared.bytes);
    if (!read || shared.bytes.empty()) {
        return -1;
    }
    const int64_t n = static_cast<int64_t>(shared.bytes.size());
    uint8_t* pixels = shared.bitmap->GetData();
    const int32_t pitch = shared.bitmap->GetPitch();
    // Picks one source byte per column, whatever n is. With n = 1024, column 256 reads byte 1023 *
    // 256 / 512 = 511 and column 511 reads byte 1021. The index never exceeds n - 1, and with n =
    // 1 every column reads byte 0.
    for (int64_t i = 0; i < kAudioWidth; ++i) {
        uint8_t value = shared.bytes[static_cast<size_t>((n - 1) * i / kAudioWidth)];
        // Flipping the top bit shifts the value by 128 modulo 256, the usual step between signed
        // and unsigned 8-bit samples: 0x00 becomes 0x80, 0x7F becomes 0xFF and 0x80 becomes 0x00.
        // Spectrum bytes are stored as they come.
        if (kind == FXTexture::kWaveform) {
            value = static_cast<uint8_t>(value ^ 0x80U);
        }
        // Both rows get the same bytes, so filtering between them changes nothing. Rows are
        // stepped by the pitch because it may be larger than the width.
        for (int row = 0; row < kAudioRows; ++row) {
            pixels[row * pitch + i] = value;
        }
    }
    shared.texture->Upload();
    shared.lastUpload = frameTime;
    return 0;
}

// Accepts "tex/a.png" but refuses an empty name, a leading separator, a colon anywhere (which
// covers "C:a.png") and any part that is exactly "..", as in "tex/../a.png". Dots inside a longer
// part, as in "a..b.png", do not count.
bool IsPlainRelativeName(const std::wstring& file)
{
    if (file.empty() || file.front() == L'/' || file.front() == L'\\' || file.find(L':') != std::wstring::npos) {
        return false;
    }
    for (const std::wstring& part : FXParsing::Split(file, L"/\\")) {
        if (part == L"..") {
            return false;
        }
    }
    return true;
}

} // namespace

FXTexture::FXTexture(std::wstring name, int kind, int dimension)
    : name_(std::move(name))
    , kind_(kind)
    , dimension_(dimension)
{
}

// Leaves created_, invalid_ and readTexture_ at their defaults, because the copy holds no GPU
// resource and needs its own Create. For audio textures this also keeps the copy's destructor from
// lowering a user count it never raised.
FXTexture::FXTexture(const FXTexture& other)
    : name_(other.name_)
    , kind_(other.kind_)
    , dimension_(other.dimension_)
    , relativeSize_(other.relativeSize_)
    , width_(other.width_)
    , height_(other.height_)
    , depth_(other.depth_)
{
}

FXTexture::~FXTexture() = default;

// Render targets.

FXTexture_RenderTarget::FXTexture_RenderTarget(std::wstring name, bool relative, float width, float height,
                                               bool doubleBuffered, bool isPrivate)
    : FXTexture(std::move(name), kRenderTarget, 2)
    , doubleBuffered_(doubleBuffered)
    , private_(isPrivate)
{
    relativeSize_ = relative;
    width_ = width;
    height_ = height;
}

FXTexture_RenderTarget::FXTexture_RenderTarget(const FXTexture_RenderTarget& other)
    : FXTexture(other)
    , doubleBuffered_(other.doubleBuffered_)
    , private_(other.private_)
{
}

FXTexture_RenderTarget::~FXTexture_RenderTarget() = default;

std::unique_ptr<FXTexture_RenderTarget> FXTexture_RenderTarget::Parse(const TiXmlElement& element)
{
    using FXParsing::Attribute;
    const std::optional<std::wstring> name = Attribute(element, "name");
    if (!name) {
        ZEL_LOG_INFO("Render Target name not defined.");
        return nullptr;
    }
    if (IsReservedTextureName(*name)) {
        ZEL_LOG_ERROR("Render Target name is reserved: \"%s\"", WideToUtf8(*name).c_str());
        return nullptr;
    }
    // Without a "size" attribute the numbers stay 0 and absolute, which SizeFor reads as the
    // output's own size.
    bool relative = false;
    float size[2] = {0.0F, 0.0F};
    if (const std::optional<std::wstring> text = Attribute(element, "size")) {
        int numbers[2] = {};
        int percentages[2] = {};
        if (FXParsing::ReadInts(*text, numbers, 2) == 2) {
            size[0] = static_cast<float>(numbers[0]);
            size[1] = static_cast<float>(numbers[1]);
        } else if (std::swscanf(text->c_str(), L"%d%%,%d%%", &percentages[0], &percentages[1]) == 2) {
            // Percentages are kept as fractions: "50%,25%" is stored as 0.5 and 0.25.
            relative = true;
            size[0] = static_cast<float>(percentages[0]) / 100.0F;
            size[1] = static_cast<float>(percentages[1]) / 100.0F;
        } else {
            ZEL_LOG_INFO("Render Target size syntax error: \"%ls\"", text->c_str());
            return nullptr;
        }
    }
    bool doubleBuffered = false;
    if (const std::optional<std::wstring> text = Attribute(element, "double_buffered")) {
        const std::optional<bool> value = FXParsing::ReadBool(*text);
        if (!value) {
            ZEL_LOG_INFO("Render Target double buffered parameter syntax error: \"%ls\" (should be \"true\" or \"false\")",
                         text->c_str());
            return nullptr;
        }
        doubleBuffered = *value;
    }
    bool isPrivate = false;
    if (const std::optional<std::wstring> text = Attribute(element, "private")) {
        const std::optional<bool> value = FXParsing::ReadBool(*text);
        if (!value) {
            ZEL_LOG_INFO("Render Target private parameter syntax error: \"%ls\" (should be \"true\" or \"false\")",
                         text->c_str());
            return nullptr;
        }
        isPrivate = *value;
    }
    // A borrowed target has the size of the run, so any other size needs a target of its own.
    // "100%,100%" and "0,0" equal the output and may borrow; "50%,100%" and "256,0" may not.
    // Double buffering also forces a private target, since AcquireFrameTarget provides a single
    // texture for both reading and writing.
    const bool otherSize = relative ? (size[0] != 1.0F || size[1] != 1.0F) : (size[0] != 0.0F || size[1] != 0.0F);
    return std::make_unique<FXTexture_RenderTarget>(*name, relative, size[0], size[1], doubleBuffered,
                                                    isPrivate || doubleBuffered || otherSize);
}

std::unique_ptr<FXTexture> FXTexture_RenderTarget::Clone() const
{
    // Plain new, because the copy constructor is private and std::make_unique cannot reach it.
    return std::unique_ptr<FXTexture>(new FXTexture_RenderTarget(*this));
}

GPU_OLD::Int2 FXTexture_RenderTarget::SizeFor(GPU_OLD::Int2 outputSize) const
{
    // The product is truncated, then capped at the output: "50%,200%" of 1920 x 1080 gives 960 x
    // 1080. There is no lower bound here; Create refuses sizes of 0 or below.
    if (relativeSize_) {
        return {std::min(outputSize.x, static_cast<int32_t>(static_cast<float>(outputSize.x) * width_)),
                std::min(outputSize.y, static_cast<int32_t>(static_cast<float>(outputSize.y) * height_))};
    }
    // Each side falls back on its own, so 256 x 0 on a 1920 x 1080 output gives 256 x 1080.
    // Absolute sizes are not capped at the output and may exceed it.
    const auto width = static_cast<int32_t>(width_);
    const auto height = static_cast<int32_t>(height_);
    return {width != 0 ? width : outputSize.x, height != 0 ? height : outputSize.y};
}

int FXTexture_RenderTarget::Create(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 outputSize)
{
    // Nothing to make for a borrowed target. created_ stays false although the call succeeds, and
    // GetTexture returns null until AcquireFrameTarget.
    if (!private_) {
        return 0;
    }
    const GPU_OLD::Int2 size = SizeFor(outputSize);
    // Sizes the GPU cannot hold are refused before the driver is asked.
    const int32_t limit = renderer != nullptr ? renderer->GetCapabilities().maxTextureSize : 0;
    if (renderer == nullptr || size.x <= 0 || size.y <= 0 || size.x > limit || size.y > limit) {
        invalid_ = true;
        return -1;
    }
    readTarget_ = GPU_OLD::RenderTarget2D::Create(renderer, size, GPU_OLD::TEXTURE_BGRA8, "FX Render texture");
    if (readTarget_ == nullptr || !readTarget_->IsValid()) {
        readTarget_.reset();
        invalid_ = true;
        return -1;
    }
    if (doubleBuffered_) {
        writeTarget_ = GPU_OLD::RenderTarget2D::Create(renderer, size, GPU_OLD::TEXTURE_BGRA8, "FX Render Target");
        if (writeTarget_ == nullptr || !writeTarget_->IsValid()) {
            writeTarget_.reset();
            // The first target goes too, so a failure does not leave half a pair behind. The raw
            // pointers are set only after every needed target is valid.
            readTarget_.reset();
            invalid_ = true;
            return -1;
        }
    }
    readTexture_ = readTarget_.get();
    // With a single target both pointers name the same texture, so readers see what was last
    // drawn.
    writeTexture_ = doubleBuffered_ ? writeTarget_.get() : readTarget_.get();
    created_ = true;
    return 0;
}

void FXTexture_RenderTarget::AcquireFrameTarget(GPU_OLD::Int2 size, RenderTargetPool* pool)
{
    // Private targets keep their own textures from run to run; the call only reports one whose
    // Create did not succeed.
    if (private_) {
        if (readTexture_ == nullptr) {
            ZEL_LOG_INFO("Invalid state for FXTexture: private FXTexture with NULL texture pointer.");
        }
        return;
    }
    // The reference holds the pooled target until ReleaseFrameTarget, and the two raw pointers
    // borrow from it. Without a pool both end up null, so callers have to check them.
    frameTarget_ = pool != nullptr ? pool->Allocate(size) : GPU_OLD::TextureRef();
    readTexture_ = frameTarget_.Get();
    writeTexture_ = frameTarget_.Get();
}

void FXTexture_RenderTarget::ReleaseFrameTarget()
{
    if (private_) {
        return;
    }
    // Once the reference is gone nothing here keeps the target, so both raw pointers are cleared
    // along with it.
    frameTarget_.Reset();
    readTexture_ = nullptr;
    writeTexture_ = nullptr;
}

void FXTexture_RenderTarget::Swap()
{
    // Only the raw pointers change places; the owning members stay put and no pixels are copied.
    // What was just drawn becomes readable, and the next pass draws over the older image.
    if (doubleBuffered_) {
        std::swap(readTexture_, writeTexture_);
    }
}

// Pictures.

FXTexture_FromFile::FXTexture_FromFile(std::wstring name, int dimension, int width, int height, int depth,
                                       std::wstring fullPath, std::wstring file)
    : FXTexture(std::move(name), kPicture, dimension)
    , fullPath_(std::move(fullPath))
    , file_(std::move(file))
{
    width_ = static_cast<float>(width);
    height_ = static_cast<float>(height);
    depth_ = static_cast<float>(depth);
}

std::unique_ptr<FXTexture_FromFile> FXTexture_FromFile::Parse(const TiXmlElement& element)
{
    using FXParsing::Attribute;
    const std::optional<std::wstring> name = Attribute(element, "name");
    if (!name) {
        ZEL_LOG_INFO("Picture name not defined");
        return nullptr;
    }
    if (IsReservedTextureName(*name)) {
        ZEL_LOG_INFO("Picture name \"%ls\" is reserved", name->c_str());
        return nullptr;
    }
    const std::optional<std::wstring> file = Attribute(element, "file");
    if (!file) {
        ZEL_LOG_INFO("Picture file not defined");
        return nullptr;
    }
    int dimension = 2;
    if (const std::optional<std::wstring> type = Attribute(element, "type")) {
        if (*type == L"1D") {
            dimension = 1;
        } else if (*type == L"2D") {
            dimension = 2;
        } else if (*type == L"3D") {
            dimension = 3;
        } else {
            ZEL_LOG_ERROR("Unknown picture dimension: \"%s\"", WideToUtf8(*type).c_str());
            return nullptr;
        }
    }
    const std::optional<std::wstring> size = Attribute(element, "size");
    if (!size) {
        ZEL_LOG_ERROR("Picture size not defined");
        return nullptr;
    }
    // The count of numbers read has to equal the dimension: "64,64" for 2D, "32,32,32" for 3D.
    // Entries that are not read stay -1, so a 2D picture carries a depth of -1.
    int numbers[3] = {-1, -1, -1};
    if (FXParsing::ReadInts(*size, numbers, 3) != dimension) {
        ZEL_LOG_ERROR("Picture size syntax error: \"%s\"", WideToUtf8(*size).c_str());
        return nullptr;
    }
    std::wstring fullPath = GetCurrentFXFolder() + *file;
    // The name test comes first, so a refused name is never looked up on disk. Both refusals give
    // the same message.
    if (!IsPlainRelativeName(*file) || !Path(fullPath, true).Exists()) {
        ZEL_LOG_ERROR("Picture \"%s\" could not be opened", Zel::FileNameBytes(fullPath).c_str());
        return nullptr;
    }
    return std::make_unique<FXTexture_FromFile>(*name, dimension, numbers[0], numbers[1], numbers[2],
                                                std::move(fullPath), *file);
}

std::unique_ptr<FXTexture> FXTexture_FromFile::Clone() const
{
    return std::unique_ptr<FXTexture>(new FXTexture_FromFile(*this));
}

int FXTexture_FromFile::Create(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 /*outputSize*/)
{
    renderer_ = renderer;
    GPUResourceService* service = GPUResourceService::Get();
    GPU_OLD::Texture* texture = nullptr;
    if (service != nullptr && dimension_ == 2) {
        texture = service->GetTexture(Path(fullPath_, true));
    } else if (service != nullptr && dimension_ == 3) {
        // A volume needs at least one slice, so a depth of 0 or below from the file becomes 1.
        if (depth_ <= 0.0F) {
            depth_ = 1.0F;
        }
        texture = service->GetVolumeTexture(Path(fullPath_, true), {static_cast<int32_t>(width_),
                                                                     static_cast<int32_t>(height_),
                                                                     static_cast<int32_t>(depth_)});
    }
    if (texture == nullptr || !texture->IsValid()) {
        invalid_ = true;
        return -1;
    }
    // Borrowed from the service; nothing in this class frees it.
    readTexture_ = texture;
    created_ = true;
    return 0;
}

// Audio textures.

FXTexture_Audio::FXTexture_Audio(std::wstring name, int kind)
    : FXTexture(std::move(name), kind, 2)
{
    width_ = static_cast<float>(kAudioWidth);
    height_ = 1.0F;
    depth_ = 1.0F;
}

FXTexture_Audio::FXTexture_Audio(const FXTexture_Audio& other) = default;

FXTexture_Audio::~FXTexture_Audio()
{
    // Only objects whose Create succeeded were counted. Uncreated clones and failed objects have
    // to leave the count alone, or the texture would vanish under its remaining users.
    if (!created_) {
        return;
    }
    SharedAudioTexture& shared = Shared(kind_);
    if (--shared.users == 0) {
        shared.texture.reset();
        shared.bitmap.reset();
        // Lets a texture made later be filled even if the frame time has not moved on. The byte
        // buffer is kept for reuse.
        shared.lastUpload = -1.0;
    }
}

int FXTexture_Audio::Create(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 /*outputSize*/)
{
    // A second Create on the same object must not count it again, since its destructor lowers the
    // count only once.
    if (created_) {
        return 0;
    }
    SharedAudioTexture& shared = Shared(kind_);
    // The first user makes the texture with its renderer; later users only count themselves and
    // borrow the pointer.
    if (shared.texture == nullptr) {
        shared.bitmap = PixelBuffer::Create(kAudioWidth, kAudioRows, 0, true);
        if (shared.bitmap != nullptr) {
            // Zeroed so that drawing before the first update samples zeros and not leftover
            // memory.
            std::fill_n(shared.bitmap->GetData(), shared.bitmap->GetPitch() * kAudioRows, uint8_t{0});
            shared.texture = GPU_OLD::BitmapTexture2D::Create(renderer, shared.bitmap.get(), GPU_OLD::TEXTURE_ALPHA8, 0);
        }
        if (shared.texture == nullptr || !shared.texture->IsValid()) {
            // Clearing both lets the next Create start afresh instead of finding an unusable
            // texture.
            shared.texture.reset();
            shared.bitmap.reset();
            invalid_ = true;
            return -1;
        }
        shared.lastUpload = -1.0;
    }
    ++shared.users;
    readTexture_ = shared.texture.get();
    created_ = true;
    return 0;
}

FXTexture_WaveForm::FXTexture_WaveForm()
    : FXTexture_Audio(L"input_waveform", kWaveform)
{
}

std::unique_ptr<FXTexture> FXTexture_WaveForm::Clone() const
{
    return std::unique_ptr<FXTexture>(new FXTexture_WaveForm(*this));
}

FXTexture_Spectrum::FXTexture_Spectrum()
    : FXTexture_Audio(L"input_spectrum", kSpectrum)
{
}

std::unique_ptr<FXTexture> FXTexture_Spectrum::Clone() const
{
    return std::unique_ptr<FXTexture>(new FXTexture_Spectrum(*this));
}

int UpdateWaveformTexture(double frameTime) { return UpdateAudioTexture(FXTexture::kWaveform, frameTime); }
int UpdateSpectrumTexture(double frameTime) { return UpdateAudioTexture(FXTexture::kSpectrum, frameTime); }
int UpdateWaveformTexture() { return UpdateWaveformTexture(TimeService::Instance()->GetElapsedSeconds()); }
int UpdateSpectrumTexture() { return UpdateSpectrumTexture(TimeService::Instance()->GetElapsedSeconds()); }

bool IsReservedTextureName(std::wstring_view name)
{
    // Exact and case-sensitive: "output" is reserved, "Output" is not.
    return std::find(std::begin(kReservedNames), std::end(kReservedNames), name) != std::end(kReservedNames);
}

void SetCurrentFXFile(std::wstring path) { CurrentFile() = std::move(path); }

const std::wstring& GetCurrentFXFile() { return CurrentFile(); }

std::wstring GetCurrentFXFolder()
{
    const std::wstring& file = CurrentFile();
    // The test runs before the decrement, so the body sees indices from size - 1 down to 1 and
    // never a wrapped one. "fx/blur.xml" stops at index 2 and returns "fx/"; a path without a
    // separator returns an empty folder.
    for (size_t i = file.size(); i-- > 1;) {
        if (file[i] == L'/' || file[i] == L'\\') {
            return file.substr(0, i + 1);
        }
    }
    return {};
}
