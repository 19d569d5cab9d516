/*
 * Passes video frames between processes of one user through POSIX shared memory, one segment per
 * published name, with a header first and the latest frame's pixels behind it. A publisher creates
 * the segment, then for each frame calls BeginWrite, fills the rows and calls EndWrite; a client
 * finds the segment by kind, name and process id, claims a slot in the header and copies frames
 * out with ReadFrame. No lock spans the processes: a sequence counter is odd during a write, and a
 * reader drops a copy during which it changed. Process ids in segment names and client slots tell
 * live peers from ones that died without cleaning up.
 */
#include "FrameSharing/SharedFrameSegment.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "Log/ZelLog.h"

namespace FrameSharing {

constexpr uint32_t kMagic = 0x5A465348; // "ZFSH"
// Connect and ReadIdentity accept only an equal number, so a change to SegmentHeader needs a new
// one here.
constexpr uint32_t kLayout = 2;
constexpr size_t kTextBytes = 64;
// A further client finds no free slot and its Connect returns null.
constexpr int kClientSlots = 16;
// Pixels start at this fixed offset whatever the header's real size, and a new segment is exactly
// this long until its first frame.
constexpr size_t kPixelOffset = 4096;

// At the start of every segment. Both ends are processes of one machine and
// one build, so the layout is plain memory with lock-free atomics.
struct SegmentHeader {
    uint32_t magic = kMagic;
    uint32_t layout = kLayout;
    int32_t ownerPid = 0;
    // Set to 0 when the publisher goes. Clients that are still attached keep a valid mapping after
    // the unlink, so this flag is how they learn of it.
    std::atomic<uint32_t> published{1};
    // Odd while a frame is being written.
    std::atomic<uint64_t> sequence{0};
    // Bytes of the pixel area.
    std::atomic<uint64_t> capacity{0};
    // Size and number of the latest frame. EndWrite sets them while the sequence is still odd, and
    // a reader may rely on them only after finding the sequence unchanged.
    int32_t width = 0;
    int32_t height = 0;
    uint64_t number = 0;
    // Process ids of the attached clients, 0 for a free slot.
    std::atomic<int32_t> clients[kClientSlots] = {};
    // Written before the segment is sized: both end with a zero byte.
    char application[kTextBytes] = {};
    // Filled last by Create, so an empty id is taken for a segment still being made.
    char id[kTextBytes] = {};
};
static_assert(sizeof(SegmentHeader) <= kPixelOffset);
// An atomic that falls back on a lock would use one private to each process, which could not
// protect memory that two processes share.
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);

namespace {

// Signal 0 delivers nothing and only checks that the process exists; EPERM means it exists but may
// not be signalled. Zero and negative ids are refused first because kill would take them for
// process groups.
bool ProcessRuns(int32_t pid) noexcept
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

SegmentHeader* HeaderOf(void* mapping) noexcept
{
    return static_cast<SegmentHeader*>(mapping);
}

// The segment must be this user's and hold at least a header.
bool IsOwnSegment(int descriptor, size_t& size) noexcept
{
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid() ||
        static_cast<size_t>(status.st_size) < kPixelOffset) {
        return false;
    }
    size = static_cast<size_t>(status.st_size);
    return true;
}

// Writable for clients too, since they store their process id in a header slot. MAP_FAILED becomes
// null, so callers have one failure value to test.
void* MapShared(int descriptor, size_t size) noexcept
{
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
}

constexpr const char* kSegmentFolder = "/dev/shm";

// The effective user id is part of the prefix, so users do not collide on a name and a folder scan
// skips other users' segments. For user 1000 a sender's prefix ends in "-1000-sender-".
std::string Prefix(ChannelKind kind)
{
    return "zelkor-frames-" + std::to_string(::geteuid()) + (kind == ChannelKind::kServer ? "-server-" : "-sender-");
}

// Makes any name usable as a file name, above all one with a slash, and reversible, because the
// percent sign is escaped too: "Stage 1" becomes "Stage%201" and "50%" becomes "50%25". Each
// escaped byte takes three characters, which counts towards the length limit in Create.
std::string Escape(std::string_view name)
{
    std::string escaped;
    for (const char c : name) {
        // Unsigned, or a byte above 127 could turn negative and print as more than two hex digits,
        // which code has no room for.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' || byte == '-';
        if (plain) {
            escaped += c;
        } else {
            char code[4];
            std::snprintf(code, sizeof(code), "%%%02X", byte);
            escaped += code;
        }
    }
    return escaped;
}

// The process ids that publish the name, from the segment folder.
std::vector<int32_t> PublishingProcesses(ChannelKind kind, std::string_view name)
{
    std::vector<int32_t> pids;
    const std::string prefix = Prefix(kind);
    std::string suffix = "-";
    suffix += Escape(name);
    DIR* folder = ::opendir(kSegmentFolder);
    if (folder == nullptr) {
        return pids;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view file(entry->d_name);
        // The size test demands at least one character between prefix and suffix, and keeps the
        // two from overlapping.
        if (file.size() <= prefix.size() + suffix.size() || file.substr(0, prefix.size()) != prefix ||
            file.substr(file.size() - suffix.size()) != suffix) {
            continue;
        }
        const std::string_view digits = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
        int32_t pid = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The digits must be used up entirely. When looking for "b", the file of a channel named
        // "a-b" also ends in "-b", but leaves "123-a" as digits and is rejected here.
        if (error == std::errc() && end == digits.data() + digits.size() && pid > 0) {
            pids.push_back(pid);
        }
    }
    ::closedir(folder);
    // Connect takes the first live process, so sorting makes that the lowest process id instead of
    // whatever order the folder gives.
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Upper case only, as Escape writes it; -1 for anything else.
int HexValue(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes Escape; false for a text Escape cannot have made.
bool Unescape(std::string_view escaped, std::string& name)
{
    name.clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            name += escaped[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end fails, while "%41" passes with i +
        // 2 = 2 and size 3.
        if (i + 2 >= escaped.size()) {
            return false;
        }
        const int high = HexValue(escaped[i + 1]);
        const int low = HexValue(escaped[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// The program's name as the system keeps it for the process.
std::string ApplicationOf(int32_t pid)
{
    std::string application;
    if (FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof(text), file) != nullptr) {
            application = text;
        }
        std::fclose(file);
    }
    // The system ends the name with a newline. An unreadable file leaves the name empty.
    while (!application.empty() && application.back() == '\n') {
        application.pop_back();
    }
    return application;
}

// The application name and identifier of a segment; false when it is not
// this user's, not a complete header of this layout or being made.
bool ReadIdentity(const std::string& segmentName, ChannelListing& channel)
{
    const int descriptor = ::shm_open(segmentName.c_str(), O_RDONLY, 0);
    if (descriptor < 0) {
        return false;
    }
    size_t size = 0;
    void* mapping = nullptr;
    if (IsOwnSegment(descriptor, size)) {
        // Read-only and just the header part: listing neither claims a slot nor looks at pixels.
        mapping = ::mmap(nullptr, kPixelOffset, PROT_READ, MAP_SHARED, descriptor, 0);
    }
    ::close(descriptor);
    if (mapping == MAP_FAILED || mapping == nullptr) {
        return false;
    }
    const SegmentHeader* header = HeaderOf(mapping);
    // The last byte of each text is checked before the texts are read as C strings, since an
    // unterminated one would be read past its end.
    const bool complete = header->magic == kMagic && header->layout == kLayout &&
                          header->application[kTextBytes - 1] == 0 && header->id[kTextBytes - 1] == 0 &&
                          header->id[0] != 0;
    if (complete) {
        channel.application = header->application;
        channel.id = header->id;
    }
    ::munmap(mapping, kPixelOffset);
    return complete;
}

void CopyText(char (&target)[kTextBytes], std::string_view text)
{
    // Longer text is cut to 63 bytes, leaving room for the closing zero.
    const size_t length = std::min(text.size(), kTextBytes - 1);
    std::memcpy(target, text.data(), length);
    target[length] = 0;
}

// Random bytes with the creator's process id and the time: unique among the
// segments of this machine, also when a name is published again.
std::string NewIdentifier(int32_t pid)
{
    uint64_t random[2] = {};
    // The clock and a stack address step in only when the system does not deliver all 16 random
    // bytes.
    if (::getrandom(random, sizeof(random), 0) != static_cast<ssize_t>(sizeof(random))) {
        timespec now = {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        random[0] = static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
        random[1] = reinterpret_cast<uintptr_t>(&now);
    }
    char text[kTextBytes] = {};
    std::snprintf(text, sizeof(text), "%d-%016" PRIx64 "%016" PRIx64, pid, random[0], random[1]);
    return text;
}

} // namespace

// Lists live publishers of the kind, this process's own included. Leftovers of dead processes are
// passed over but not removed; Create does that for the name it publishes.
std::vector<ChannelListing> ListChannels(ChannelKind kind)
{
    std::vector<ChannelListing> channels;
    const std::string prefix = Prefix(kind);
    DIR* folder = ::opendir(kSegmentFolder);
    if (folder == nullptr) {
        return channels;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view file(entry->d_name);
        if (file.size() <= prefix.size() || file.substr(0, prefix.size()) != prefix) {
            continue;
        }
        const std::string_view rest = file.substr(prefix.size());
        // The first dash ends the process id; later ones belong to the name, so "123-a-b" gives
        // process 123 and name "a-b".
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos) {
            continue;
        }
        int32_t pid = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
        ChannelListing channel;
        if (error != std::errc() || end != rest.data() + dash || !ProcessRuns(pid) ||
            !Unescape(rest.substr(dash + 1), channel.name)) {
            continue;
        }
        channel.pid = pid;
        std::string segment = "/";
        segment += file;
        if (ReadIdentity(segment, channel)) {
            channels.push_back(std::move(channel));
        }
    }
    ::closedir(folder);
    std::sort(channels.begin(), channels.end(), [](const ChannelListing& a, const ChannelListing& b) {
        return a.pid != b.pid ? a.pid < b.pid : a.name < b.name;
    });
    return channels;
}

// PublishingProcesses and ListChannels take this form apart again, so all three must change
// together. Process 4242 publishing "Stage 1" gets a name ending in "4242-Stage%201".
std::string SegmentName(ChannelKind kind, int32_t pid, std::string_view name)
{
    std::string segment = "/";
    segment += Prefix(kind);
    segment += std::to_string(pid);
    segment += '-';
    segment += Escape(name);
    return segment;
}

std::unique_ptr<SegmentPublisher> SegmentPublisher::Create(ChannelKind kind, std::string_view name, bool quiet,
                                                           std::string_view application)
{
    const auto self = static_cast<int32_t>(::getpid());
    const std::string segmentName = SegmentName(kind, self, name);
    if (segmentName.size() > 255) {
        if (!quiet) {
            ZEL_LOG_ERROR("Frame sharing: the name is too long for a channel");
        }
        return nullptr;
    }
    // Segments outlive a process that crashed, so those of dead publishers of this name are
    // unlinked first. Live ones stay: several processes may publish the same name.
    for (const int32_t pid : PublishingProcesses(kind, name)) {
        if (pid != self && !ProcessRuns(pid)) {
            ::shm_unlink(SegmentName(kind, pid, name).c_str());
        }
    }
    // O_EXCL makes a second publication of the name by this process fail instead of taking over
    // the segment in use.
    const int descriptor = ::shm_open(segmentName.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (descriptor < 0) {
        if (!quiet) {
            ZEL_LOG_ERROR("Frame sharing: cannot publish %s (%d)", segmentName.c_str(), errno);
        }
        return nullptr;
    }
    // Whatever the umask: this user only.
    ::fchmod(descriptor, 0600);
    // From here the publisher owns the descriptor and the name, so the early return below closes
    // and unlinks both through its destructor.
    std::unique_ptr<SegmentPublisher> publisher(new SegmentPublisher(segmentName, descriptor));
    if (::ftruncate(descriptor, static_cast<off_t>(kPixelOffset)) != 0 || !publisher->Map(kPixelOffset)) {
        if (!quiet) {
            ZEL_LOG_ERROR("Frame sharing: cannot size the segment %s", segmentName.c_str());
        }
        return nullptr;
    }
    auto* header = new (publisher->mapping_) SegmentHeader();
    header->ownerPid = self;
    CopyText(header->application, application.empty() ? ApplicationOf(self) : std::string(application));
    CopyText(header->id, NewIdentifier(self));
    return publisher;
}

bool SegmentPublisher::IsPublishedHere(ChannelKind kind, std::string_view name)
{
    const std::string path =
        std::string(kSegmentFolder) + SegmentName(kind, static_cast<int32_t>(::getpid()), name);
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

SegmentPublisher::SegmentPublisher(std::string segmentName, int descriptor)
    : segmentName_(std::move(segmentName))
    , descriptor_(descriptor)
{
}

SegmentPublisher::~SegmentPublisher()
{
    if (mapping_ != nullptr) {
        HeaderOf(mapping_)->published.store(0);
        ::munmap(mapping_, mappedSize_);
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        ::shm_unlink(segmentName_.c_str());
    }
}

// Maps the new view before dropping the old, so a failure leaves the publisher working as before.
// Success invalidates pointers into the old view, so no other method may be using the mapping
// meanwhile.
bool SegmentPublisher::Map(size_t size)
{
    void* mapping = MapShared(descriptor_, size);
    if (mapping == nullptr) {
        return false;
    }
    if (mapping_ != nullptr) {
        ::munmap(mapping_, mappedSize_);
    }
    mapping_ = mapping;
    mappedSize_ = size;
    return true;
}

std::string SegmentPublisher::GetId() const
{
    return HeaderOf(mapping_)->id;
}

// Also frees the slots of clients that died without detaching.
int SegmentPublisher::CountClients()
{
    int count = 0;
    for (std::atomic<int32_t>& slot : HeaderOf(mapping_)->clients) {
        int32_t pid = slot.load();
        if (pid == 0) {
            continue;
        }
        if (ProcessRuns(pid)) {
            ++count;
        } else {
            // Cleared only if it still holds the dead process's id, so a client that has just
            // claimed the slot is not thrown out.
            slot.compare_exchange_strong(pid, 0);
        }
    }
    return count;
}

// Returns where to put width x 4 byte rows, or null for a bad size, an unfinished write or a
// failed growth. Null leaves the sequence even, so clients can go on reading the previous frame.
uint8_t* SegmentPublisher::BeginWrite(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || writing_) {
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The first frame always comes through here: 1920 x 1080 needs 4096 + 8294400 bytes. A later
    // smaller frame reuses the space, and capacity stays at the larger value.
    if (kPixelOffset + bytes > mappedSize_) {
        const size_t size = kPixelOffset + bytes;
        // Grows only: clients keep their smaller views valid meanwhile.
        if (::ftruncate(descriptor_, static_cast<off_t>(size)) != 0 || !Map(size)) {
            return nullptr;
        }
        HeaderOf(mapping_)->capacity.store(bytes);
    }
    SegmentHeader* header = HeaderOf(mapping_);
    // Turns the sequence odd, for example 0 to 1. The fence keeps the pixel writes from becoming
    // visible ahead of it; it pairs with the acquire fence in ReadFrame.
    header->sequence.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    width_ = width;
    height_ = height;
    writing_ = true;
    return static_cast<uint8_t*>(mapping_) + kPixelOffset;
}

void SegmentPublisher::EndWrite()
{
    if (!writing_) {
        return;
    }
    SegmentHeader* header = HeaderOf(mapping_);
    header->width = width_;
    header->height = height_;
    header->number = published_.fetch_add(1, std::memory_order_relaxed) + 1;
    // Even again, 1 to 2. Release order makes the pixels and the fields above visible to a reader
    // that loads this value.
    header->sequence.fetch_add(1, std::memory_order_release);
    writing_ = false;
}

// Process id 0 picks the first live publisher of the name. Null when there is none, the segment
// does not fit or all slots are taken.
std::unique_ptr<SharedFrameClient> SharedFrameClient::Connect(ChannelKind kind, std::string_view name, int32_t pid)
{
    if (pid == 0) {
        for (const int32_t publisher : PublishingProcesses(kind, name)) {
            if (ProcessRuns(publisher)) {
                pid = publisher;
                break;
            }
        }
    }
    if (pid <= 0) {
        return nullptr;
    }
    const int descriptor = ::shm_open(SegmentName(kind, pid, name).c_str(), O_RDWR, 0);
    if (descriptor < 0) {
        return nullptr;
    }
    size_t size = 0;
    void* mapping = IsOwnSegment(descriptor, size) ? MapShared(descriptor, size) : nullptr;
    if (mapping == nullptr || HeaderOf(mapping)->magic != kMagic || HeaderOf(mapping)->layout != kLayout) {
        if (mapping != nullptr) {
            ::munmap(mapping, size);
        }
        ::close(descriptor);
        return nullptr;
    }
    const auto self = static_cast<int32_t>(::getpid());
    int slot = -1;
    for (int i = 0; i < kClientSlots && slot < 0; ++i) {
        int32_t expected = 0;
        // Claimed in one atomic step, so two clients connecting together cannot get the same slot.
        // A process that connects twice holds two.
        if (HeaderOf(mapping)->clients[i].compare_exchange_strong(expected, self)) {
            slot = i;
        }
    }
    if (slot < 0) {
        ::munmap(mapping, size);
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<SharedFrameClient>(new SharedFrameClient(descriptor, mapping, size, slot));
}

SharedFrameClient::SharedFrameClient(int descriptor, void* mapping, size_t size, int slot)
    : descriptor_(descriptor)
    , mapping_(mapping)
    , mappedSize_(size)
    , slot_(slot)
{
}

SharedFrameClient::~SharedFrameClient()
{
    HeaderOf(mapping_)->clients[slot_].store(0);
    ::munmap(mapping_, mappedSize_);
    ::close(descriptor_);
}

bool SharedFrameClient::IsPublished() const
{
    return HeaderOf(mapping_)->published.load() != 0;
}

std::string SharedFrameClient::GetId() const
{
    const SegmentHeader* header = HeaderOf(mapping_);
    return header->id[kTextBytes - 1] == 0 ? std::string(header->id) : std::string();
}

// Picks up a segment the publisher has grown. On failure the old view stays in use.
bool SharedFrameClient::Remap()
{
    size_t size = 0;
    if (!IsOwnSegment(descriptor_, size)) {
        return false;
    }
    void* mapping = MapShared(descriptor_, size);
    if (mapping == nullptr) {
        return false;
    }
    ::munmap(mapping_, mappedSize_);
    mapping_ = mapping;
    mappedSize_ = size;
    return true;
}

// Copies the latest frame if its number is above after. False means nothing newer, a write in
// progress or one that overlapped the copy; frame is then untouched and the caller can simply try
// again later.
bool SharedFrameClient::ReadFrame(SharedFrame& frame, uint64_t after, Rows rows)
{
    SegmentHeader* header = HeaderOf(mapping_);
    const uint64_t before = header->sequence.load(std::memory_order_acquire);
    if ((before & 1U) != 0) {
        return false;
    }
    const int32_t width = header->width;
    const int32_t height = header->height;
    const uint64_t number = header->number;
    if (number == 0 || number <= after || width <= 0 || height <= 0) {
        return false;
    }
    // The size comes from another process: it must fit the pixel area the
    // publisher reserved before anything is read.
    const size_t capacity = header->capacity.load(std::memory_order_relaxed);
    // Divides instead of multiplying, so huge values cannot overflow. With capacity 8294400 and
    // height 1080 the limit is 1920: width 1920 passes, 1921 does not.
    if (static_cast<size_t>(width) > capacity / 4 / static_cast<size_t>(height)) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (kPixelOffset + bytes > mappedSize_) {
        if (!Remap()) {
            return false;
        }
        // The old header pointer was unmapped by Remap.
        header = HeaderOf(mapping_);
        if (kPixelOffset + bytes > mappedSize_) {
            return false;
        }
    }
    spare_.resize(bytes);
    const auto* pixels = static_cast<const uint8_t*>(mapping_) + kPixelOffset;
    if (rows == Rows::kTopFirst) {
        std::memcpy(spare_.data(), pixels, bytes);
    } else {
        // Turned over in the copy made anyway: the reader then uploads the
        // whole frame at once instead of a row at a time.
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        // With three rows, row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
        for (int32_t row = 0; row < height; ++row) {
            std::memcpy(spare_.data() + rowBytes * static_cast<size_t>(height - 1 - row),
                        pixels + rowBytes * static_cast<size_t>(row), rowBytes);
        }
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    // Any change means the publisher began another frame during the copy, so the pixels may mix
    // two frames.
    if (header->sequence.load(std::memory_order_relaxed) != before) {
        return false;
    }
    frame.width = width;
    frame.height = height;
    frame.number = number;
    // The caller's old buffer becomes the next spare, so steady frames of one size need no new
    // allocation.
    frame.pixels.swap(spare_);
    return true;
}

} // namespace FrameSharing
