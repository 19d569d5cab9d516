/*
 * Plays a Flash movie by acting as the browser that hosts the plug-in. Public calls such as
 * DoStart, SeekTo and SetVariable put their arguments in a message, hand it to the plug-in thread
 * and block until the matching function, such as StartMovie, SeekMovie or WriteVariable, has run
 * there. OpenMovie reads the header, creates the plug-in instance, fetches its scripting object
 * and streams the file in. Each seek then picks a frame through that scripting object and has the
 * plug-in draw into the destination frame's memory. CloseMovie takes things down in a fixed order:
 * network streams, script objects, then the instance.
 */
#include "Services/VisualSources/MoviePlayers/LinuxFlashMoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

#include "Breakpad/Breakpad.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "Services/VisualSources/MoviePlayers/FlashPluginLibrary.h"
#include "Services/VisualSources/MoviePlayers/FileStream.h"
#include "Services/VisualSources/MoviePlayers/FlashScriptText.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashThreader.h"
#include "Services/VisualSources/VisualSizer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelFile.h"

namespace MozillaHost {
namespace {

constexpr int32_t kRowAlignment = 64;

// One text shared by all players in the process; AskPluginVersion replaces it once a version is
// known.
std::wstring& PluginVersionText()
{
    static std::wstring text = L"Netscape Flash Player";
    return text;
}

// UTF-8 through the process's string service when it is there.
bool ToUtf8(const std::wstring& text, std::string& out)
{
    if (const auto& strings = Zel::Singleton<Zel::StringService>::instance_) {
        return strings->Native_to_MultiByte(text, out);
    }
    out = WideToUtf8(text);
    return true;
}

// Borrows the text's bytes without copying them, so the string must outlive the variant and the
// call it is passed to. Callers keep the string in a named local and never release the variant.
NPVariant StringVariant(const std::string& text)
{
    NPVariant variant{};
    variant.type = NPVariantType_String;
    variant.value.stringValue.UTF8Characters = text.c_str();
    variant.value.stringValue.UTF8Length = static_cast<uint32_t>(text.size());
    return variant;
}

} // namespace

std::unique_ptr<FlashFrame> FlashFrame::Create(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    std::unique_ptr<FlashFrame> frame(new FlashFrame());
    // Rounds the row up to a multiple of 64 bytes: a width of 100 needs 400 bytes and gets 448,
    // while 1920 needs 7680 and keeps it.
    const int32_t rowBytes = (width * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // The trailing () zeroes the memory, so a new frame starts fully transparent. nothrow turns a
    // failed allocation into the null tested below.
    frame->memory_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(rowBytes) * static_cast<size_t>(height)]());
    if (!frame->memory_) {
        ZEL_LOG_ERROR("Flash player: could not allocate CGBitmapContext");
        return nullptr;
    }
    frame->context_ = {frame->memory_.get(), width, height, rowBytes};
    std::unique_ptr<PixelBuffer> bitmap = PixelBuffer::CreateEmpty();
    if (!bitmap) {
        ZEL_LOG_ERROR("Flash player: could not allocate bitmap");
        return nullptr;
    }
    // Bitmap and context describe the same memory, so what the plug-in draws through the context
    // shows up in the bitmap without a copy.
    bitmap->SetData(width, height, frame->memory_.get(), 3, rowBytes, false);
    frame->bitmap = bitmap.release();
    return frame;
}

FlashFrame::~FlashFrame()
{
    // Runs before the members are destroyed, so the bitmap goes while the memory it describes
    // still exists.
    delete bitmap;
}

LinuxFlashMoviePlayer::LinuxFlashMoviePlayer(const Path& path, const FileDigest& digest)
    : FlashMoviePlayer(path.GetPath().c_str(), digest)
    , path_(path.GetPath())
    , network_(LinuxFlashThreader::Instance()->GetThread())
{
}

LinuxFlashMoviePlayer::~LinuxFlashMoviePlayer()
{
    // The stop work (StopPlay) still runs on the worker while this is whole.
    EndWorker();
    // A movie that was opened but not closed still holds plug-in objects. Send blocks until
    // CloseMovie has run on the plug-in thread, so the members are still alive while it uses them.
    if (HasInstance() || scriptable_ != nullptr) {
        Send(FlashThreadMessage::kClose);
    }
}

const std::wstring& LinuxFlashMoviePlayer::GetPluginVersionText()
{
    return PluginVersionText();
}

const wchar_t* LinuxFlashMoviePlayer::GetTypeName()
{
    return PluginVersionText().c_str();
}

const NPPluginFuncs& LinuxFlashMoviePlayer::PluginFunctions() const noexcept
{
    // library_ is null until the first OpenMovie; until then the process's library answers.
    return (library_ != nullptr ? *library_ : FlashPluginLibrary::Get()).Functions();
}

NPError LinuxFlashMoviePlayer::RequestFile(NPP instance, const char* url, void* notifyData)
{
    // The movie's folder: its url without "file://", up to its last '/'.
    std::string folder = movieURL_.size() > 7 ? movieURL_.substr(7) : std::string();
    folder.erase(folder.find_last_of('/') + 1);
    return FileStream(instance, PluginFunctions(), folder, url, true, notifyData);
}

bool LinuxFlashMoviePlayer::RequestNetwork(NPP instance, const char* url, void* notifyData)
{
    return network_.Start(instance, PluginFunctions(), url, notifyData);
}

bool LinuxFlashMoviePlayer::Send(int32_t type)
{
    // The message can live on this stack because the messenger's Send returns only after the work
    // is done.
    FlashThreadMessage message(type, this);
    LinuxFlashThreadMessenger::Send(LinuxFlashThreader::Instance()->GetThread(), message);
    return message.result;
}

VisualSourceFrame* LinuxFlashMoviePlayer::AcquireFrame()
{
    // Ownership passes to the caller, who hands the frame back through ReleaseFrame. The result is
    // null when Create fails.
    return FlashFrame::Create(width_, height_).release();
}

void LinuxFlashMoviePlayer::ReleaseFrame(VisualSourceFrame* frame)
{
    ForgetDestinationFrame(frame);
    delete frame;
}

bool LinuxFlashMoviePlayer::Init()
{
    // Opens and closes once just to learn the size, frame count and duration, which CloseMovie
    // leaves in place. OpenMovie sets the default size before anything can fail, so the size is no
    // longer 0 even after a failed open.
    if (width_ == 0 && height_ == 0) {
        Send(FlashThreadMessage::kOpen);
        Send(FlashThreadMessage::kClose);
    }
    return MoviePlayer::Init();
}

void LinuxFlashMoviePlayer::Uninit()
{
    MoviePlayer::Uninit();
}

bool LinuxFlashMoviePlayer::DoStart()
{
    // The base class starts only once the movie is open on the plug-in thread; DoStop undoes the
    // two in reverse order.
    if (!Send(FlashThreadMessage::kStart)) {
        return false;
    }
    return MoviePlayer::DoStart();
}

void LinuxFlashMoviePlayer::DoStop()
{
    MoviePlayer::DoStop();
    Send(FlashThreadMessage::kStopPlay);
}

void LinuxFlashMoviePlayer::SeekTo(double seconds)
{
    FlashThreadMessage message(FlashThreadMessage::kSeek, this);
    message.number = seconds;
    LinuxFlashThreadMessenger::Send(LinuxFlashThreader::Instance()->GetThread(), message);
}

bool LinuxFlashMoviePlayer::HasVariable(const std::wstring& name)
{
    FlashThreadMessage message(FlashThreadMessage::kHasVariable, this);
    message.name = name;
    LinuxFlashThreadMessenger::Send(LinuxFlashThreader::Instance()->GetThread(), message);
    return message.result;
}

bool LinuxFlashMoviePlayer::GetVariable(const std::wstring& name, std::wstring& value)
{
    FlashThreadMessage message(FlashThreadMessage::kGetVariable, this);
    message.name = name;
    LinuxFlashThreadMessenger::Send(LinuxFlashThreader::Instance()->GetThread(), message);
    value = message.resultText;
    // An empty text counts as failure here, so a variable that exists but is empty gives false.
    // HasVariable tells the two apart, as it reports whether the read itself succeeded.
    return !value.empty();
}

bool LinuxFlashMoviePlayer::SetVariable(const std::wstring& name, const std::wstring& value)
{
    FlashThreadMessage message(FlashThreadMessage::kSetVariable, this);
    message.setName = name;
    message.setValue = value;
    LinuxFlashThreadMessenger::Send(LinuxFlashThreader::Instance()->GetThread(), message);
    return message.result;
}

bool LinuxFlashMoviePlayer::QueryMovie(const std::wstring& name)
{
    FlashThreadMessage message(FlashThreadMessage::kReserved, this);
    message.name = name;
    LinuxFlashThreadMessenger::Send(LinuxFlashThreader::Instance()->GetThread(), message);
    return false;
}

PixelBuffer* LinuxFlashMoviePlayer::GetSnapshot(float position)
{
    // Only the last snapshot is remembered, together with its position; a null one is not reused,
    // so the next call tries again.
    if (snapshot_ != nullptr && position == snapshotPosition_) {
        return snapshot_;
    }
    if (GetUseCount() > 0) {
        // A playing movie keeps its instance and its size.
        return MoviePlayer::GetSnapshot(position);
    }
    Close();
    // Init measures the movie only when both sizes are 0. Clearing them lets the size be worked
    // out afresh, this time with the snapshot sizer.
    width_ = 0;
    height_ = 0;
    SetSnapshotMode(true);
    Open();
    PixelBuffer* snapshot = MoviePlayer::GetSnapshot(position);
    Close();
    SetSnapshotMode(false);
    // The snapshot's size must not stay behind, so the size is cleared again and the movie
    // reopened with the ordinary sizer.
    width_ = 0;
    height_ = 0;
    Open();
    snapshot_ = snapshot;
    snapshotPosition_ = position;
    return snapshot;
}

void LinuxFlashMoviePlayer::AddParameter(const char* name, const char* value)
{
    // The first value given for a name wins; later ones are ignored.
    if (std::find(parameterNames_.begin(), parameterNames_.end(), name) != parameterNames_.end()) {
        return;
    }
    try {
        parameterNames_.emplace_back(name);
        parameterValues_.emplace_back(value);
    } catch (const std::bad_alloc&) {
        // If the name went in but its value did not, the name is dropped again. Both lists must
        // stay the same length, because OpenMovie pairs them by index.
        parameterNames_.resize(parameterValues_.size());
        ZEL_LOG_ERROR("Flash player: failed adding plugin parameter");
    }
}

void LinuxFlashMoviePlayer::ClearParameters()
{
    parameterNames_.clear();
    parameterValues_.clear();
    // These arrays point into the strings cleared above, so they must be emptied along with them.
    nameArray_.clear();
    valueArray_.clear();
}

bool LinuxFlashMoviePlayer::InvokeMovie(const char* method, const NPVariant* args, uint32_t count, NPVariant& result)
{
    result = NPVariant{};
    // Set before the call, so callers can pass the result to ReleaseVariantValue even when the
    // call fails.
    result.type = NPVariantType_Null;
    // The method's text serves as its identifier.
    return NetscapeBrowser::Invoke(&instance_, scriptable_, const_cast<char*>(method), args, count, &result);
}

bool LinuxFlashMoviePlayer::MovieHasMethod(const char* method)
{
    return NetscapeBrowser::HasMethod(&instance_, scriptable_, NetscapeBrowser::GetStringIdentifier(method));
}

std::string LinuxFlashMoviePlayer::StringOf(const NPVariant& variant)
{
    const NPString& text = variant.value.stringValue;
    if (text.UTF8Characters == nullptr) {
        return {};
    }
    // Copies by length, since the plug-in's text need not end in a zero, and takes at most 32767
    // bytes. The caller must first have checked that the variant is a String, because this reads a
    // union member.
    return std::string(text.UTF8Characters, std::min<size_t>(text.UTF8Length, kValueBufferSize - 1));
}

// A false return may leave an instance or a scripting object behind. CloseMovie tests each one
// before releasing it, so it can follow a failed open.
bool LinuxFlashMoviePlayer::OpenMovie()
{
    library_ = &FlashPluginLibrary::Get();
    movieURL_.clear();
    ClearParameters();
    scriptable_ = nullptr;
    windowObject_ = nullptr;
    savedData_ = nullptr;
    // The sizer below starts from this size and may change it in place; without a sizer it stands.
    width_ = kDefaultWidth;
    height_ = kDefaultHeight;
    depth_ = 32;
    instance_ = NPP_t{};
    if (VisualSourceService* service = VisualSourceService::Get()) {
        VisualSizer* sizer = IsSnapshotMode() ? service->GetSnapshotSizer() : service->GetSizer(kFlashMovie);
        if (sizer != nullptr) {
            sizer->AdjustSize(width_, height_);
        }
    }
    window_ = NPWindow{};
    drawEvent_ = NPCocoaEvent{};
    if (!library_->FindAndLoad()) {
        ZEL_LOG_ERROR("Flash player: could not initialize plugin");
        return false;
    }
    movieURL_ = "file://" + WideToUtf8(path_);
    infoText_ = L"Flash";
    // Read before the instance is created, so a file with an unreadable header never reaches the
    // plug-in.
    if (!SwfHeader::Read(path_, header_)) {
        return false;
    }
    infoText_ = L"Flash " + std::to_wstring(header_.version);
    depth_ = 32;
    instance_.pdata = nullptr;
    // ndata is an untyped pointer. The class has two bases, so the owner part may lie at another
    // address than the player itself, and whoever reads ndata back must cast it to
    // NetscapeInstanceOwner.
    instance_.ndata = static_cast<NetscapeInstanceOwner*>(this);
    AddParameter("allowScriptAccess", "always");
    AddParameter("allowNetworking", "all");
    AddParameter("LOOP", "true");
    AddParameter("MENU", "false");
    AddParameter("width", "100%");
    AddParameter("height", "100%");
    AddParameter("wmode", "direct");
    AddParameter("scale", "default");
    // The pointers are gathered only after the last AddParameter: a growing vector moves its
    // strings, and the bytes of short ones move with them.
    for (size_t i = 0; i < parameterNames_.size(); ++i) {
        nameArray_.push_back(parameterNames_[i].data());
        valueArray_.push_back(parameterValues_[i].data());
    }
    const NPPluginFuncs& plugin = library_->Functions();
    char mime[] = "application/x-shockwave-flash";
    if (plugin.newp(mime, &instance_, NP_FULL, static_cast<int16_t>(nameArray_.size()), nameArray_.data(),
                    valueArray_.data(), nullptr) != NPERR_NO_ERROR) {
        ZEL_LOG_ERROR("Flash player: could not create object instance");
        return false;
    }
    // A missing getvalue, an error or a null answer all end at the check below, since nothing
    // works without the scripting object.
    if (plugin.getvalue != nullptr) {
        scriptable_ = nullptr;
        const NPError answer = plugin.getvalue(&instance_, NPPVpluginScriptableNPObject, &scriptable_);
        if (answer != NPERR_NO_ERROR) {
            ZEL_LOG_ERROR("Getting scriptable object %d", answer);
        }
    }
    if (scriptable_ == nullptr) {
        ZEL_LOG_ERROR(
            "Failed loading flash file, flash plugin version 8 or above is needed, please install a newer version.");
        return false;
    }
    AskPluginVersion();
    // StreamMovieFile calls these without testing them, so they are checked here first.
    if (plugin.newstream == nullptr || plugin.writeready == nullptr || plugin.write == nullptr ||
        plugin.urlnotify == nullptr || plugin.destroystream == nullptr) {
        ZEL_LOG_ERROR("Flash player: some functions are missing");
        return false;
    }
    if (!StreamMovieFile()) {
        return false;
    }
    // Stands when the movie does not answer with an integer.
    frameCount_ = 1;
    NPVariant result;
    if (InvokeMovie("TotalFrames", nullptr, 0, result) && result.type == NPVariantType_Int32) {
        frameCount_ = result.value.intValue;
    } else {
        ZEL_LOG_ERROR("Flash player: could not get number of frames");
    }
    NetscapeBrowser::ReleaseVariantValue(&result);
    // An answer of 0 would give a duration of 0, so 2 frames are assumed instead.
    if (frameCount_ == 0) {
        frameCount_ = 2;
    }
    // A rate of 0 in the header plays at one frame a second.
    frameRate_ = std::max<int32_t>(header_.frameRate, 1);
    // 250 frames at 25 a second last 10 seconds. The cast keeps the fraction: 100 frames at 30
    // give about 3.33, not 3.
    SetDuration(static_cast<double>(frameCount_) / frameRate_);
    const bool prepared = PrepareMovie();
    if (IsSubtitleMovie()) {
        luminanceAlpha_ = true;
    }
    return prepared;
}

// Reads the whole file into memory and plays the browser's part in delivering it: announce a
// stream, write the bytes, report the load as done and destroy the stream.
bool LinuxFlashMoviePlayer::StreamMovieFile()
{
    SysFileSystem* files = SysFileSystem::Get();
    std::unique_ptr<ZelFile> file = files != nullptr ? files->Open(path_, L"rb") : nullptr;
    if (!file) {
        ZEL_LOG_ERROR("Flash player: could not open the file \"%ls\"", path_.c_str());
        return false;
    }
    file->Seek(0, SEEK_END);
    const long size = file->Tell();
    std::unique_ptr<uint8_t[]> bytes;
    // A failed Tell (-1) or a file above the limit leaves bytes null, so both end in the same
    // branch as a failed allocation.
    if (size >= 0 && size <= kMaxMovieBytes) {
        bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    }
    if (!bytes) {
        ZEL_LOG_ERROR("Flash player: could not allocate memory");
        return false;
    }
    // Measuring the size left the position at the end of the file.
    file->Seek(0, SEEK_SET);
    file->Read(bytes.get(), static_cast<size_t>(size), 1);
    file.reset();

    const NPPluginFuncs& plugin = library_->Functions();
    NPStream stream{};
    stream.pdata = instance_.pdata;
    stream.ndata = instance_.ndata;
    // Kept in a local because the stream holds only a pointer to the text, which has to last until
    // destroystream.
    const std::string url = NetscapeBrowser::GetHostPageURL();
    stream.url = url.c_str();
    stream.end = static_cast<uint32_t>(size);
    uint16_t type = NP_NORMAL;
    char mime[] = "application/x-shockwave-flash";
    const NPError answer = plugin.newstream(&instance_, mime, &stream, false, &type);
    if (answer != NPERR_NO_ERROR) {
        ZEL_LOG_ERROR("Flash player: newstream failed with %d", answer);
        return false;
    }
    plugin.writeready(&instance_, &stream);
    plugin.write(&instance_, &stream, 0, static_cast<int32_t>(size), bytes.get());
    bytes.reset();
    plugin.urlnotify(&instance_, movieURL_.c_str(), NPRES_DONE, nullptr);
    plugin.destroystream(&instance_, &stream, NPRES_DONE);
    return true;
}

void LinuxFlashMoviePlayer::AskPluginVersion()
{
    std::wstring& text = PluginVersionText();
    // The default text doubles as the mark for "not known yet": once a version is stored, later
    // movies skip the question.
    if (text != L"Netscape Flash Player") {
        return;
    }
    NPVariant result;
    if (InvokeMovie("FlashVersion", nullptr, 0, result) && result.type == NPVariantType_Int32) {
        // The upper 16 bits hold the major number and the lower 16 the minor: 720898 is 11 * 65536
        // + 2 and reads "11.2".
        const int32_t v = result.value.intValue;
        text = L"Netscape Flash Player " + std::to_wstring(v >> 16) + L"." + std::to_wstring(v & 0xFFFF);
        ZEL_LOG_INFO("Netscape Flash Player version found: %ls", text.c_str());
    } else {
        ZEL_LOG_INFO("Could not get Flash version using netscape API");
        // Falls back on the version in the movie's own header. With 0 the default text stays, so
        // the next movie asks again.
        if (header_.version != 0) {
            text = L"Netscape Flash Player " + std::to_wstring(header_.version);
        }
    }
    NetscapeBrowser::ReleaseVariantValue(&result);
}

void LinuxFlashMoviePlayer::CloseMovie()
{
    // Before the instance goes: no stream thread may call into it afterwards.
    network_.ReleaseAll();
    // The script objects belong to the instance's plug-in, so they are released while the instance
    // still exists.
    if (scriptable_ != nullptr) {
        NetscapeBrowser::ReleaseObject(scriptable_);
        scriptable_ = nullptr;
    }
    if (windowObject_ != nullptr) {
        NetscapeBrowser::ReleaseObject(windowObject_);
        windowObject_ = nullptr;
    }
    // A non-null pdata marks a live instance, which is also what HasInstance tests. Clearing it
    // makes a second close skip destroy.
    if (instance_.pdata != nullptr && library_ != nullptr && library_->Functions().destroy != nullptr) {
        library_->Functions().destroy(&instance_, &savedData_);
        instance_.pdata = nullptr;
    }
    ClearParameters();
    movieURL_.clear();
}

bool LinuxFlashMoviePlayer::StartMovie()
{
    if (!OpenMovie()) {
        return false;
    }
    if (HasDurationVariable()) {
        const VisualSourceService* service = VisualSourceService::Get();
        const int display = service != nullptr ? static_cast<int>(service->GetDisplayRefreshRate()) : 60;
        const int divider = service != nullptr ? std::max(service->GetFlashFrameOption(), 1) : 1;
        // Such a movie gets its time through a variable instead of its frame number, so the redraw
        // rate follows the display: 60 Hz with a divider of 2 gives 30. The limits of 1 prevent a
        // division by zero here and in GetFrameDuration. The duration set by OpenMovie is not
        // touched.
        frameRate_ = std::max(display / divider, 1);
    }
    playing_ = true;
    return true;
}

void LinuxFlashMoviePlayer::StopPlayMovie()
{
    if (scriptable_ != nullptr) {
        NPVariant result;
        InvokeMovie("StopPlay", nullptr, 0, result);
        NetscapeBrowser::ReleaseVariantValue(&result);
    }
    // Runs even without a scripting object, so whatever a failed open left behind is released too.
    CloseMovie();
    playing_ = false;
}

void LinuxFlashMoviePlayer::SeekMovie(double seconds)
{
    VisualSourceFrame* frame = GetDestinationFrame();
    auto* flashFrame = dynamic_cast<FlashFrame*>(frame);
    // The cast gives null both when there is no destination frame and when it is of another type.
    if (flashFrame == nullptr || scriptable_ == nullptr) {
        return;
    }
    // Comes before GotoFrame and the draw, so the picture is made after the variables for this
    // time have been updated.
    GetVariables().Update(seconds);
    // Held until the function returns, so whoever uses Lock() does not meet a half-drawn frame or
    // one whose alpha is still missing.
    std::lock_guard lock(frameLock_);
    int32_t number = 0;
    if (!HasDurationVariable()) {
        const double raw = std::floor(frameRate_ * seconds);
        // At 25 frames a second and 250 frames, 3.5 s gives frame 87, 12 s is capped at 249 and
        // negative times give 0. The comparison is made on the double, so a huge time is never
        // cast to an integer.
        number = raw <= 0.0 ? 0 : (raw >= frameCount_ ? frameCount_ - 1 : static_cast<int32_t>(raw));
        // Catches a frame count below 1, for which frameCount_ - 1 is negative.
        number = std::max(number, 0);
    }
    try {
        NPVariant argument{};
        argument.type = NPVariantType_Int32;
        argument.value.intValue = number;
        NPVariant result;
        const bool moved = InvokeMovie("GotoFrame", &argument, 1, result);
        NetscapeBrowser::ReleaseVariantValue(&result);
        // Without SetNewFrame the frame is not announced as new.
        if (!moved) {
            return;
        }
        const double d = 1.0 / frameRate_;
        // Snaps the time to the nearest frame step: at 25 frames a second 3.03 s is 75.75 steps
        // and becomes 76, or 3.04 s. With 0.499 an exact half goes down.
        drawnTime_ = d * std::floor(seconds / d + 0.499);
        FlashBitmapContext* context = flashFrame->GetContext();
        contextRecord_.context = context;
        // There is no native window; the plug-in draws into the context alone.
        contextRecord_.window = nullptr;
        window_ = NPWindow{};
        window_.window = &contextRecord_;
        window_.width = static_cast<uint32_t>(context->width);
        window_.height = static_cast<uint32_t>(context->height);
        // The order is top, left, bottom, right, hence height before width.
        window_.clipRect = {0, 0, static_cast<uint16_t>(context->height), static_cast<uint16_t>(context->width)};
        window_.type = NPWindowTypeDrawable;
        const NPPluginFuncs& plugin = library_->Functions();
        // Sent at each seek, because the destination frame, and with it the memory and size, can
        // differ from the last one.
        plugin.setwindow(&instance_, &window_);
        drawEvent_ = NPCocoaEvent{};
        drawEvent_.type = NPCocoaEventDrawRect;
        drawEvent_.data.draw.context = context;
        drawEvent_.data.draw.width = context->width;
        drawEvent_.data.draw.height = context->height;
        plugin.event(&instance_, &drawEvent_);
    } catch (...) {
        ZEL_LOG_INFO("Exception trapped in FlashMovie SetPosition");
        RequestCrashReport();
    }
    if (luminanceAlpha_ && frame->bitmap != nullptr) {
        LuminanceToAlpha(*frame->bitmap);
    }
    SetNewFrame(true);
}

void LinuxFlashMoviePlayer::LuminanceToAlpha(PixelBuffer& bitmap)
{
    uint8_t* row = bitmap.GetData();
    // Steps by the pitch, not by the width, because rows are padded: 100 pixels take 400 bytes but
    // the next row starts 448 further on.
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y, row += bitmap.GetPitch()) {
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            uint8_t* p = row + x * 4;
            // A weighted average in which the first byte counts double: 100, 40, 20 gives 260 / 4
            // = 65. Three times 255 gives 255, so the result fits a byte.
            p[3] = static_cast<uint8_t>((2 * p[0] + p[1] + p[2]) / 4);
        }
    }
}

bool LinuxFlashMoviePlayer::ReadVariable(const std::wstring& name, std::wstring& value)
{
    // Cleared first, so a failed read leaves an empty text, on which GetVariable's result rests.
    value.clear();
    std::string utf8;
    if (!ToUtf8(name, utf8) || scriptable_ == nullptr) {
        return false;
    }
    std::string read;
    bool found = false;
    if (MovieHasMethod("zelGetVariable")) {
        // The movie's own zelGetVariable is preferred and is reached through CallFunction, which
        // takes the whole call as one text.
        const std::string call = FlashScriptText::GetVariableCall(utf8);
        const NPVariant argument = StringVariant(call);
        NPVariant result;
        if (InvokeMovie("CallFunction", &argument, 1, result) && result.type == NPVariantType_String) {
            read = FlashScriptText::StringAnswer(StringOf(result));
            found = true;
        }
        NetscapeBrowser::ReleaseVariantValue(&result);
    }
    // Also tried when zelGetVariable exists but its call failed or did not answer with a String.
    if (!found && MovieHasMethod("GetVariable")) {
        const NPVariant argument = StringVariant(utf8);
        NPVariant result;
        if (InvokeMovie("GetVariable", &argument, 1, result) && result.type == NPVariantType_String) {
            // StringOf copies the bytes, which is needed because the variant is released just
            // below.
            read = StringOf(result);
            found = true;
        }
        NetscapeBrowser::ReleaseVariantValue(&result);
    }
    if (found) {
        value = Utf8ToWide(read);
    }
    return found;
}

bool LinuxFlashMoviePlayer::WriteVariable(const std::wstring& name, const std::wstring& value)
{
    std::string utf8Name;
    std::string utf8Value;
    if (!ToUtf8(name, utf8Name) || !ToUtf8(value, utf8Value) || scriptable_ == nullptr) {
        return false;
    }
    NPVariant result;
    // Unlike reading, there is no second try: if the movie has zelSetVariable, the outcome of that
    // call is final. The return value says whether the call went through, not what the movie
    // answered.
    if (MovieHasMethod("zelSetVariable")) {
        const std::string call = FlashScriptText::SetVariableCall(utf8Name, utf8Value);
        const NPVariant argument = StringVariant(call);
        const bool done = InvokeMovie("CallFunction", &argument, 1, result);
        NetscapeBrowser::ReleaseVariantValue(&result);
        return done;
    }
    const NPVariant arguments[2] = {StringVariant(utf8Name), StringVariant(utf8Value)};
    const bool done = InvokeMovie("SetVariable", arguments, 2, result);
    NetscapeBrowser::ReleaseVariantValue(&result);
    return done;
}

} // namespace MozillaHost
