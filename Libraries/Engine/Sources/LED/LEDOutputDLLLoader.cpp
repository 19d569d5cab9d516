/*
 * Drives an LED output plug-in that lives in a shared library. Load checks and opens the file and
 * binds its functions; LoadMapping has the plug-in read a mapping and takes the frame size from
 * it; Start sizes the RGB buffer and sets the parameters. For each frame ReadBackFrame fills that
 * buffer and SendFrame hands it to the plug-in. A null library_ means that nothing is loaded, and
 * Unload returns the loader to that state.
 */
#include "LED/LEDOutputDLLLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "ArtNet/ZelArtNetService.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "Service/GPULevelService.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "System/SetupData.h"
#include "System/WideText.h"

namespace {

void LogLoadLine(const std::wstring& path, const std::wstring& message)
{
    ZEL_LOG_ERROR("Loading \"%ls\": \"%ls\"", path.empty() ? L"(NULL)" : path.c_str(), message.c_str());
}

// Why the file may not be loaded: empty when it may. A library that another
// user can change would run that user's code in this process.
std::wstring RefusalOf(const std::string& file)
{
    // dlopen looks for a name without a slash in its search directories, so the file examined here
    // might not be the one it opens.
    if (file.empty() || file.front() != '/') {
        return L"not an absolute path";
    }
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        // dlopen names the fault.
        return {};
    }
    // Mode 0755 passes; 0775 has the group write bit and is refused. stat follows symbolic links,
    // so the target's mode and owner count.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return L"refused: the file is writable by group or others";
    }
    // Only root and the effective user of this process may own the file.
    if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
        return L"refused: the file belongs to another user";
    }
    return {};
}

// The cast cannot check anything: the function type given by the caller has to match the name at
// that index. A missing symbol gives null.
template <typename Function>
Function Bind(void* library, size_t index)
{
    return reinterpret_cast<Function>(::dlsym(library, LEDOutputPlugin::kEntryPointNames[index]));
}

// Turns four bytes a pixel into three, reversing the first three and dropping the fourth: 10, 20,
// 30, 255 becomes 30, 20, 10.
void PackRowPlain(const uint8_t* in, int32_t width, uint8_t* out) noexcept
{
    for (int32_t x = 0; x < width; ++x) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        in += 4;
        out += 3;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Asked at run time, because only PackRowShuffled is compiled for SSSE3 and the processor may lack
// it.
bool HasByteShuffle() noexcept
{
    return __builtin_cpu_supports("ssse3");
}

// Sixteen pixels at a time: each group of four loses its alpha bytes and
// swaps red and blue in one shuffle; four groups make three 16-byte stores.
// Returns the pixels done; the rest of the row is left to the plain loop.
__attribute__((target("ssse3"))) int32_t PackRowShuffled(const uint8_t* in, int32_t width, uint8_t* out) noexcept
{
    // An index of -1 writes a zero byte. The top four bytes of each result are therefore zero, and
    // a shifted neighbour can be ORed into them.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int32_t x = 0;
    // Only whole groups of 16 are taken, so the 64 bytes read and 48 written stay inside the row.
    // A width of 37 returns 32 and leaves 5 pixels.
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), order);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), order);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32)), order);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48)), order);
        // Each register holds 12 useful bytes. The first store takes all of a and 4 bytes of b,
        // the second the other 8 of b and 8 of c, the third the last 4 of c and all of d.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
        in += 64;
        out += 48;
    }
    return x;
}
#else
bool HasByteShuffle() noexcept
{
    return false;
}

int32_t PackRowShuffled(const uint8_t*, int32_t, uint8_t*) noexcept
{
    return 0;
}
#endif

} // namespace

LEDOutputDLLLoader::LEDOutputDLLLoader() = default;

LEDOutputDLLLoader::~LEDOutputDLLLoader()
{
    Unload();
}

void* LEDOutputDLLLoader::OpenLibrary(const Path& plugin) const
{
    const std::wstring wide = plugin.GetPath();
    const std::string file = WideToUtf8(wide);
    const std::wstring refusal = RefusalOf(file);
    if (!refusal.empty()) {
        LogLoadLine(wide, refusal);
        return nullptr;
    }
    // glibc wants RTLD_NOW or RTLD_LAZY beside RTLD_LOCAL.
    void* library = ::dlopen(file.c_str(), RTLD_LOCAL | RTLD_NOW);
    // With RTLD_NOW an unresolved function fails here, not at its first call in the middle of a
    // frame.
    if (library == nullptr) {
        // Reading dlerror also clears it, so the text is fetched once and kept.
        const char* error = ::dlerror();
        LogLoadLine(wide, error != nullptr ? Utf8ToWide(error) : std::wstring());
    }
    return library;
}

bool LEDOutputDLLLoader::BindEntryPoints()
{
    EntryPoints& e = entries_;
    e.initMapping = Bind<LEDPluginInitMapping>(library_, 0);
    e.closeMapping = Bind<LEDPluginCloseMapping>(library_, 1);
    e.start = Bind<LEDPluginStart>(library_, 2);
    e.stop = Bind<LEDPluginStop>(library_, 3);
    e.getOutputWidth = Bind<LEDPluginGetOutputWidth>(library_, 4);
    e.getOutputHeight = Bind<LEDPluginGetOutputHeight>(library_, 5);
    e.sendPixelsToPanels = Bind<LEDPluginSendPixelsToPanels>(library_, 6);
    e.getParameterCount = Bind<LEDPluginGetParameterCount>(library_, 7);
    e.getParameterName = Bind<LEDPluginGetParameterName>(library_, 8);
    e.getParameterDefaultValue = Bind<LEDPluginGetParameterDefaultValue>(library_, 9);
    e.setParameterValue = Bind<LEDPluginSetParameterValue>(library_, 10);
    e.getStatus = Bind<LEDPluginGetStatus>(library_, 11);
    // The array has kRequiredCount slots. If that constant grows without a new entry here, the
    // spare slot is null and every plug-in is refused.
    const void* required[LEDOutputPlugin::kRequiredCount] = {
        reinterpret_cast<void*>(e.initMapping),        reinterpret_cast<void*>(e.closeMapping),
        reinterpret_cast<void*>(e.start),              reinterpret_cast<void*>(e.stop),
        reinterpret_cast<void*>(e.getOutputWidth),     reinterpret_cast<void*>(e.getOutputHeight),
        reinterpret_cast<void*>(e.sendPixelsToPanels), reinterpret_cast<void*>(e.getParameterCount),
        reinterpret_cast<void*>(e.getParameterName),   reinterpret_cast<void*>(e.getParameterDefaultValue),
        reinterpret_cast<void*>(e.setParameterValue),  reinterpret_cast<void*>(e.getStatus),
    };
    for (const void* entry : required) {
        if (entry == nullptr) {
            return false;
        }
    }
    // From here on a null entry is allowed, and whoever calls one of these has to test it first.
    e.getUsedUniverses = Bind<LEDPluginGetUsedUniverses>(library_, 12);
    e.getUsedUniversesCount = Bind<LEDPluginGetUsedUniversesCount>(library_, 13);
    e.setArtNetDMXInputSettings = Bind<LEDPluginSetArtNetDMXInputSettings>(library_, 14);
    e.isStrandelRunning = Bind<LEDPluginIsStrandelRunning>(library_, 15);
    e.setStrandelMode = Bind<LEDPluginSetStrandelMode>(library_, 16);
    e.setMergerIntensity = Bind<LEDPluginSetMergerIntensity>(library_, 17);
    e.getMergerStatus = Bind<LEDPluginGetMergerStatus>(library_, 18);
    e.processArtNetTrigger = Bind<LEDPluginProcessArtNetTrigger>(library_, 19);
    return true;
}

bool LEDOutputDLLLoader::Load(const Path& plugin, const std::wstring& hostTitle)
{
    // The previous library gets its shutdown call and is closed before the new one is opened, even
    // if the new one then fails to load.
    Unload();
    pluginName_ = plugin.GetName();
    library_ = OpenLibrary(plugin);
    if (library_ == nullptr) {
        return false;
    }
    // The caller deletes a refused loader, which closes the library.
    if (!BindEntryPoints()) {
        // library_ is set by now while some entries may be null, so the methods that test only
        // library_ must not be called after this return.
        return false;
    }
    // Bound only after the required entries are found, so a refused library never has its init
    // called.
    entries_.init = Bind<LEDPluginInit>(library_, 20);
    if (entries_.init != nullptr) {
        // Extra references for the call: the plug-in may copy them.
        std::shared_ptr<Zel::ArtNetService> artNet = Zel::Singleton<Zel::ArtNetService>::instance_;
        std::shared_ptr<Zel::Log> log = Zel::Singleton<Zel::Log>::instance_;
        std::shared_ptr<Zel::DebugVariables> variables = Zel::Singleton<Zel::DebugVariables>::instance_;
        // The three locals end with this block. A plug-in that needs a service later has to copy
        // the shared_ptr, not keep its address.
        entries_.init(hostTitle.c_str(), &artNet, &log, &variables);
    }
    // Left null until now, so that Unload does not call shutdown in a library that was refused.
    entries_.shutdown = Bind<LEDPluginShutdown>(library_, 21);
    return true;
}

// Checks a side reported by the plug-in against the largest texture size, or against a fixed limit
// when no service exists or it reports no positive size. A side out of range becomes 0 and is not
// clamped: with a limit of 16384, 16384 passes and 20000 gives 0. SizeFrame then makes an empty
// frame, which SendFrame skips.
int32_t LEDOutputDLLLoader::BoundedSide(int32_t side, const wchar_t* plugin, const char* which)
{
    int32_t largest = GPULevelService::kUntestedTextureSizeMax;
    if (const GPULevelService* level = GPULevelService::Existing()) {
        GPUCapabilities capabilities;
        level->GetCapabilities(capabilities);
        largest = capabilities.TextureSizeMax > 0 ? capabilities.TextureSizeMax : largest;
    }
    if (side < 0 || side > largest) {
        ZEL_LOG_INFO("%ls reports an output %s of %d, outside 0..%d: nothing is sent", plugin, which, side, largest);
        return 0;
    }
    return side;
}

bool LEDOutputDLLLoader::LoadMapping(const Path& mappingFile)
{
    mappingFile_ = Path(mappingFile.GetPath());
    if (library_ == nullptr) {
        return false;
    }
    // The plug-in's open mapping is closed before it is given another.
    if (mappingLoaded_.load()) {
        entries_.closeMapping();
        mappingLoaded_.store(false);
    }
    const std::wstring canonical = mappingFile_.GetCanonicalForm();
    const std::wstring binaries = Path(L"bin:").GetPath();
    mappingResult_.store(entries_.initMapping(canonical.c_str(), binaries.c_str()));
    // An initMapping result of 0 means success; any other value is kept in mappingResult_ and
    // leaves the mapping marked as not loaded.
    mappingLoaded_.store(mappingResult_.load() == 0);
    outputWidth_.store(BoundedSide(entries_.getOutputWidth(), pluginName_.c_str(), "width"));
    outputHeight_.store(BoundedSide(entries_.getOutputHeight(), pluginName_.c_str(), "height"));
    return mappingLoaded_.load();
}

void LEDOutputDLLLoader::CloseMapping()
{
    // The flag keeps a repeated call from reaching the plug-in's closeMapping twice.
    if (library_ != nullptr && mappingLoaded_.load()) {
        entries_.closeMapping();
    }
    mappingLoaded_.store(false);
}

void LEDOutputDLLLoader::SizeFrame()
{
    // Widened before multiplying: 30000 x 30000 x 3 is 2,700,000,000, too much for a signed 32-bit
    // int.
    const size_t bytes = static_cast<size_t>(outputWidth_.load()) * static_cast<size_t>(outputHeight_.load()) * 3;
    // With an unchanged size the buffer keeps its pixels and its memory; a new size starts out
    // black.
    if (rgbFrame_.size() != bytes) {
        rgbFrame_.assign(bytes, 0);
    }
}

bool LEDOutputDLLLoader::Start(GPU_OLD::Renderer* renderer)
{
    renderer_ = renderer;
    SizeFrame();
    // Set and reported as success even with no library, in which case the plug-in calls are left
    // out.
    started_.store(true);
    if (library_ != nullptr) {
        entries_.start();
        // Comes after the plug-in's start, so the parameters are set on a plug-in that has been
        // started.
        LoadParameters();
    }
    return true;
}

void LEDOutputDLLLoader::Stop()
{
    rescaleBuffer_.reset();
    // Swapping with an empty vector gives the memory back, which clear would not do. SendFrame
    // then sends nothing until the frame is sized again.
    std::vector<uint8_t>().swap(rgbFrame_);
    if (started_.load() && library_ != nullptr) {
        entries_.stop();
    }
    started_.store(false);
}

// Builds the key a parameter is stored under: plug-in "Panel" and parameter "Gain" give
// "Panel:Gain". It calls a required entry without a test, so a library must be loaded.
std::wstring LEDOutputDLLLoader::ParameterKey(int index) const
{
    const wchar_t* name = entries_.getParameterName(index);
    return pluginName_ + L":" + (name != nullptr ? name : L"");
}

void LEDOutputDLLLoader::LoadParameters()
{
    const int count = entries_.getParameterCount();
    // A negative count gives an empty list, and the loop below does not run.
    parameterValues_.assign(static_cast<size_t>(count > 0 ? count : 0), 0.0F);
    SetupData* setup = SetupData::GetInstance();
    for (int i = 0; i < count; ++i) {
        float value = 0.0F;
        unsigned bytes = sizeof(value);
        // A stored value is used only if it is found and is exactly the size of a float; otherwise
        // the plug-in's default applies.
        if (!setup->GetBinary(ParameterKey(i), &value, bytes) || bytes != sizeof(value)) {
            value = entries_.getParameterDefaultValue(i);
        }
        // SetParameter also saves the value, so a default is in the stored settings after the
        // first start.
        SetParameter(i, value);
    }
}

void LEDOutputDLLLoader::SetParameter(int index, float value)
{
    if (library_ == nullptr || index < 0) {
        return;
    }
    entries_.setParameterValue(index, value);
    // An index past the end grows the list: with 3 values, index 5 makes it 6 long, with 0 at
    // places 3 and 4.
    if (static_cast<size_t>(index) >= parameterValues_.size()) {
        parameterValues_.resize(static_cast<size_t>(index) + 1, 0.0F);
    }
    parameterValues_[static_cast<size_t>(index)] = value;
    // A failed save is only logged, since the plug-in already has the value.
    if (!SetupData::GetInstance()->SetBinary(ParameterKey(index), &value, sizeof(value))) {
        ZEL_LOG_ERROR("Could not save Mapper Dll parameter value");
    }
}

// Rows of the source are pitch bytes apart and may be padded; rows of the output follow each other
// without gaps, width * 3 bytes each.
void LEDOutputDLLLoader::PackRGB(const uint8_t* source, int32_t pitch, int32_t width, int32_t height,
                                 uint8_t* rgb) noexcept
{
    static const bool shuffles = HasByteShuffle();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source + static_cast<ptrdiff_t>(y) * pitch;
        uint8_t* out = rgb + static_cast<ptrdiff_t>(y) * width * 3;
        const int32_t done = shuffles ? PackRowShuffled(in, width, out) : 0;
        // Finishes what the shuffle left over, or does the whole row when done is 0.
        PackRowPlain(in + done * 4, width - done, out + done * 3);
    }
}

// Brings the frame to the mapping's size and packs it into rgbFrame_. On a false return nothing
// has been packed, and the buffer still holds what SizeFrame left in it.
bool LEDOutputDLLLoader::ReadBackFrame(GPU_OLD::Texture2D* texture)
{
    // A mapping loaded since the last frame changed the size.
    SizeFrame();
    const int32_t width = outputWidth_.load();
    const int32_t height = outputHeight_.load();
    // A zero side is no failure: there is simply nothing to read back.
    if (width == 0 || height == 0) {
        return true;
    }
    const PixelBuffer* bitmap = GetFrameBitmap(texture);
    if (bitmap == nullptr || bitmap->GetData() == nullptr) {
        return false;
    }
    const PixelBuffer* packed = bitmap;
    // A bitmap of the right size with four bytes a pixel is packed straight from its own memory;
    // any other goes through the blitter first.
    if (bitmap->GetWidth() != width || bitmap->GetHeight() != height || bitmap->GetBytesPerPixel() != 4) {
        // The buffer is kept between frames and made anew only when the mapping's size changes or
        // Stop has dropped it.
        if (!rescaleBuffer_ || rescaleBuffer_->GetWidth() != width || rescaleBuffer_->GetHeight() != height) {
            rescaleBuffer_ = PixelBuffer::Create(width, height, 3, true);
            ++rescaleBufferCount_;
        }
        BlitterService* blitter = BlitterService::Get();
        if (!rescaleBuffer_ || blitter == nullptr) {
            return false;
        }
        blitter->Blit(*bitmap, *rescaleBuffer_);
        packed = rescaleBuffer_.get();
    }
    PackRGB(packed->GetData(), packed->GetPitch(), width, height, rgbFrame_.data());
    return true;
}

bool LEDOutputDLLLoader::SendFrame()
{
    // The frame is empty when a side is 0 or after Stop. Skipping it still counts as success.
    if (library_ != nullptr && !rgbFrame_.empty()) {
        entries_.sendPixelsToPanels(rgbFrame_.data());
    }
    return true;
}

int LEDOutputDLLLoader::GetStatus()
{
    return library_ != nullptr ? entries_.getStatus() : 0;
}

void LEDOutputDLLLoader::SetStrandelMode(int mode)
{
    // The entry is null if the plug-in lacks it and also after Unload, which clears the table, so
    // this one test covers both cases.
    if (entries_.setStrandelMode != nullptr) {
        entries_.setStrandelMode(mode);
    }
}

void LEDOutputDLLLoader::SetMergerIntensity(uint8_t intensity)
{
    if (entries_.setMergerIntensity != nullptr) {
        entries_.setMergerIntensity(intensity);
    }
}

void LEDOutputDLLLoader::SetArtNetDMXInputSettings(bool isArtNet, const wchar_t* text, const uint16_t* universes,
                                                   int count)
{
    if (entries_.setArtNetDMXInputSettings != nullptr) {
        entries_.setArtNetDMXInputSettings(isArtNet, text, universes, count);
    }
}

void LEDOutputDLLLoader::ProcessArtNetTrigger()
{
    if (entries_.processArtNetTrigger != nullptr) {
        entries_.processArtNetTrigger();
    }
}

bool LEDOutputDLLLoader::GetMergerStatus(int* mode)
{
    // Without the entry the result is false and mode is left unwritten.
    return entries_.getMergerStatus != nullptr && entries_.getMergerStatus(mode);
}

int LEDOutputDLLLoader::GetUsedUniverses(uint16_t* buffer, int capacity)
{
    // -1 tells a plug-in that lacks the entry from one that reports 0 universes.
    return entries_.getUsedUniverses != nullptr ? entries_.getUsedUniverses(buffer, capacity) : -1;
}

int LEDOutputDLLLoader::GetUsedUniversesCount()
{
    return entries_.getUsedUniversesCount != nullptr ? entries_.getUsedUniversesCount() : -1;
}

void LEDOutputDLLLoader::Unload()
{
    if (library_ == nullptr) {
        return;
    }
    if (entries_.shutdown != nullptr) {
        // Has to run before dlclose, while the plug-in's code is still mapped.
        entries_.shutdown();
    }
    ::dlclose(library_);
    library_ = nullptr;
    // The old pointers lead into the closed library, and the optional calls test only these
    // pointers, not library_.
    entries_ = EntryPoints{};
    mappingLoaded_.store(false);
}
