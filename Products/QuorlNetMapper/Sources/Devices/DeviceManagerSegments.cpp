// Splits, joins and divisors: an output's LEDs as consecutive segments, each
// a row of its own with a window of its own.
#include <algorithm>
#include <cmath>

#include "Devices/DeviceManager.h"
#include "Devices/OutputManager.h"

namespace {

using Window = Quorl::QuorlSamplingWindow;

constexpr size_t kMostSegments = 64; // the unique id keeps six bits for them

// A window without a map size in either direction is unmapped; splitting or resizing it changes
// LED counts but no geometry.
bool IsMapped(const Window& window)
{
    return window.mapWidth > 0 && window.mapHeight > 0;
}

// Moves the window's centre by (u, v) in its own turned and flipped frame.
void Shift(Window& window, float u, float v)
{
    if (window.horizontalFlip != 0) {
        u = -u;
    }
    if (window.verticalFlip != 0) {
        v = -v;
    }
    // The flips are applied before the turn, so the offset follows the window's own axes. At 90
    // degrees, u = 256 and v = 0 move the centre by 256 in y; with a horizontal flip, by -256.
    const float angle = static_cast<float>(window.rotation) * Quorl::kRadiansPerDegree;
    window.centreX += static_cast<int32_t>(std::lround(u * std::cos(angle) - v * std::sin(angle)));
    window.centreY += static_cast<int32_t>(std::lround(u * std::sin(angle) + v * std::cos(angle)));
}

// Gives the window new LED counts; a mapped one keeps its cell size and its
// first cell's place.
void Resize(Window& window, int32_t pixelWidth, int32_t pixelHeight)
{
    if (IsMapped(window)) {
        const float cellWidth = static_cast<float>(window.mapWidth) / static_cast<float>(window.pixelWidth);
        const float cellHeight = static_cast<float>(window.mapHeight) / static_cast<float>(window.pixelHeight);
        const int32_t width = static_cast<int32_t>(std::lround(cellWidth * static_cast<float>(pixelWidth)));
        const int32_t height = static_cast<int32_t>(std::lround(cellHeight * static_cast<float>(pixelHeight)));
        // The window is placed by its centre, so half the change in size holds the first edge
        // still. Ten LEDs over 2560 units centred at 1280 start at 0; cut to 4 they are 1024 wide,
        // and the shift of -768 puts the centre at 512, still starting at 0. This must run before
        // the old map size is overwritten.
        Shift(window, static_cast<float>(width - window.mapWidth) / 2.0F,
              static_cast<float>(height - window.mapHeight) / 2.0F);
        window.mapWidth = width;
        window.mapHeight = height;
    }
    // The LED counts change last, because the cell sizes above are derived from the old ones.
    window.pixelWidth = pixelWidth;
    window.pixelHeight = pixelHeight;
}

// Cuts segment i after `position` LEDs: along a one-high run, down a
// one-wide one, or between the rows of a matrix. The rest becomes the next
// segment, lying where its LEDs lay.
bool SplitSegment(std::vector<Window>& segments, size_t i, int position)
{
    const Window whole = segments[i];
    const int32_t pw = whole.pixelWidth;
    const int32_t ph = whole.pixelHeight;
    // Both parts must keep at least one LED, so the cut lies between 1 and the LED count less one.
    if (segments.size() >= kMostSegments || position < 1 || position >= pw * ph) {
        return false;
    }
    int32_t first[2];
    int32_t rest[2];
    bool across = true; // the cut runs across the width
    if (ph == 1) {
        first[0] = position, first[1] = 1, rest[0] = pw - position, rest[1] = 1;
    } else if (pw == 1 || position % pw == 0) {
        const int32_t rows = pw == 1 ? position : position / pw;
        first[0] = pw, first[1] = rows, rest[0] = pw, rest[1] = ph - rows;
        across = false;
    } else {
        return false;
    }
    Window head = whole;
    Resize(head, first[0], first[1]);
    Window tail = whole;
    // The head keeps the selection and the template cell; the tail starts unselected and outside
    // any template, so the two do not share a cell.
    tail.selected = 0;
    tail.templateId = tail.templateX = tail.templateY = 0;
    Resize(tail, rest[0], rest[1]);
    if (IsMapped(whole)) {
        // Resize kept the tail's first LED on the whole's first; it goes
        // where the head ends.
        Shift(tail, across ? static_cast<float>(head.mapWidth) : 0.0F, across ? 0.0F : static_cast<float>(head.mapHeight));
    }
    // Later segments move up by one to free the tail's number: splitting 0 of 0, 1, 2 leaves 0,
    // the new 1, then 2 and 3.
    for (size_t j = i + 1; j < segments.size(); ++j) {
        ++segments[j].segment;
    }
    tail.segment = whole.segment + 1;
    segments[i] = head;
    segments.insert(segments.begin() + static_cast<ptrdiff_t>(i) + 1, tail);
    return true;
}

// Joins the segments after i into it. Rows of one width stack up again
// when the output is known to be a matrix of that width (outputHeight > 1);
// otherwise one-high runs join into one run.
bool JoinAfter(std::vector<Window>& segments, size_t i, int32_t outputWidth = 0, int32_t outputHeight = 0)
{
    if (i + 1 >= segments.size()) {
        return false;
    }
    int64_t total = 0;
    bool oneHigh = true;
    bool sameWidth = true;
    for (size_t j = i; j < segments.size(); ++j) {
        total += int64_t{segments[j].pixelWidth} * segments[j].pixelHeight;
        oneHigh = oneHigh && segments[j].pixelHeight == 1;
        sameWidth = sameWidth && segments[j].pixelWidth == segments[i].pixelWidth;
    }
    // Two one-high runs of 8 become 8 x 2 when the output is known as 8 x 2, but 16 x 1 when it is
    // 16 x 1. With no known size, equal widths stack only if some segment is taller than one row.
    const bool stack =
        sameWidth && (outputHeight > 1 ? segments[i].pixelWidth == outputWidth : !oneHigh);
    const int32_t width = stack ? segments[i].pixelWidth : static_cast<int32_t>(total);
    const int32_t height = stack ? static_cast<int32_t>(total / segments[i].pixelWidth) : 1;
    // The first segment's cell size and place decide where the joined one lies; the positions of
    // the erased segments are dropped.
    Resize(segments[i], width, height);
    segments.erase(segments.begin() + static_cast<ptrdiff_t>(i) + 1, segments.end());
    return true;
}

} // namespace

std::vector<Quorl::QuorlSamplingWindow> DeviceManager::Segments(const Quorl::QuorlMapping& mapping,
                                                                const RowKey& key) const
{
    std::vector<Window> segments;
    for (const Window& window : mapping.windows) {
        // The key borrows the window's own segment number, so the number in the given key does not
        // narrow the search.
        if (Matches(window, RowKey{key.deviceId, key.manufacturerId, key.output, window.segment, 0})) {
            segments.push_back(window);
        }
    }
    // Callers address segments by place and join them from there to the end, so the order in the
    // mapping must not matter.
    std::sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a.segment < b.segment; });
    // An output without windows can still be split, starting from this whole one. The list stays
    // empty only when the size is unknown too, which callers must check.
    if (segments.empty()) {
        const QSize size = OutputSize(key);
        if (size.isValid()) {
            Window whole;
            whole.deviceId = static_cast<int32_t>(key.deviceId);
            whole.manufacturerId = static_cast<int32_t>(key.manufacturerId);
            whole.output = static_cast<int32_t>(key.output);
            whole.pixelWidth = size.width();
            whole.pixelHeight = size.height();
            segments.push_back(whole);
        }
    }
    return segments;
}

QSize DeviceManager::OutputSize(const RowKey& key) const
{
    if (server_) {
        for (const Quorl::QuorlDeviceInfo& device : server_->Devices()) {
            if (device.deviceId == key.deviceId && device.manufacturerId == key.manufacturerId &&
                device.output == key.output) {
                return QSize(static_cast<int>(device.pixelWidth), static_cast<int>(device.pixelHeight));
            }
        }
    }
    // An invalid QSize reads as -1 by -1, which JoinAfter takes as an unknown shape.
    return {};
}

void DeviceManager::ReplaceSegments(Quorl::QuorlMapping& mapping, const RowKey& key, const std::vector<Window>& segments)
{
    auto at = mapping.windows.end();
    for (auto window = mapping.windows.begin(); window != mapping.windows.end();) {
        if (Matches(*window, RowKey{key.deviceId, key.manufacturerId, key.output, window->segment, 0})) {
            window = mapping.windows.erase(window);
            // Erasing invalidates iterators from that point on, so the insertion point is taken
            // anew from each erase. When nothing matches it stays at the end and the segments are
            // appended.
            at = window;
        } else {
            ++window;
        }
    }
    // Where the output's first window was, so files keep their order.
    mapping.windows.insert(at, segments.begin(), segments.end());
}

// Needs the server and the model to exist. The whole output is deselected first, then the one
// segment selected, and the rows of all its segments are told their new state.
void DeviceManager::SelectSegmentAlone(const RowKey& key)
{
    server_->SetSelected(key.deviceId, key.output, false);
    server_->SetSelected(key.deviceId, key.output, true, key.segment);
    for (int row = 0; row < model_->rowCount(); ++row) {
        const auto other = KeyOf(model_->index(row, 0));
        if (other && other->templateId == 0 && other->deviceId == key.deviceId &&
            other->manufacturerId == key.manufacturerId && other->output == key.output) {
            emit model_->deviceChangeSelection(UniqueId(*other), other->segment == key.segment, model_->index(row, 0));
        }
    }
    if (output_) {
        output_->RequestFrame();
    }
}

bool DeviceManager::ChangeSegments(const QModelIndex& index,
                                   const std::function<bool(std::vector<Window>&, size_t)>& change)
{
    const auto key = KeyOf(index);
    if (!key || key->templateId > 0 || !server_) {
        return false;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    std::vector<Window> segments = Segments(mapping, *key);
    // The row names a segment by number, while the change gets its place in the sorted list.
    const auto at = std::find_if(segments.begin(), segments.end(), [&](const auto& w) { return w.segment == key->segment; });
    // A refused change ends here with only local copies touched, so the server's mapping and the
    // rows stay as they were.
    if (at == segments.end() || !change(segments, static_cast<size_t>(at - segments.begin()))) {
        return false;
    }
    ReplaceSegments(mapping, *key, segments);
    server_->SetMapping(std::move(mapping));
    SyncRows();
    return true;
}

void DeviceManager::SplitDevice(const QModelIndex& index, int position)
{
    std::lock_guard lock(mutex_);
    // Read before the change, since SyncRows may alter the rows the index refers to.
    const auto key = KeyOf(index);
    if (ChangeSegments(index, [&](std::vector<Window>& segments, size_t at) {
            return SplitSegment(segments, at, position);
        })) {
        // The key is set here, as ChangeSegments succeeds only for a row that has one. The tail
        // carries the next number, so splitting segment 2 selects segment 3.
        RowKey next = *key;
        ++next.segment;
        SelectSegmentAlone(next);
    }
}

void DeviceManager::UnsplitDeviceAfter(const QModelIndex& index)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    // The output's size lets JoinAfter tell rows of a matrix from pieces of a strip.
    const QSize size = key ? OutputSize(*key) : QSize();
    ChangeSegments(index, [&](std::vector<Window>& segments, size_t at) {
        return JoinAfter(segments, at, size.width(), size.height());
    });
}

void DeviceManager::UnsplitWholeDevice(const QModelIndex& index)
{
    std::lock_guard lock(mutex_);
    auto key = KeyOf(index);
    if (!key || key->templateId > 0) {
        return;
    }
    // Joining everything after segment 0 makes the output whole, whichever of its segments was
    // given. The nested call locks again, which the recursive mutex allows.
    key->segment = 0;
    UnsplitDeviceAfter(FindRow(UniqueId(*key)));
}

int DeviceManager::GetNumberOfSegments(const QModelIndex& index) const
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    if (!key || key->templateId > 0) {
        return 0;
    }
    int count = 0;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const auto other = KeyOf(model_->index(row, 0));
        // Rows are counted rather than windows, so an output that has a row but no window still
        // counts.
        count += other && other->templateId == 0 && other->deviceId == key->deviceId &&
                 other->manufacturerId == key->manufacturerId && other->output == key->output;
    }
    return count;
}

void DeviceManager::GetDeviceDivisor(const QModelIndex& index, int& count, bool& horizontal)
{
    std::lock_guard lock(mutex_);
    // These values stand for a device without a divisor and are also what other rows get.
    count = 1;
    horizontal = true;
    const auto key = KeyOf(index);
    if (!key || key->templateId > 0 || !server_) {
        return;
    }
    for (const Quorl::QuorlDivisor& divisor : server_->GetMapping().divisors) {
        if (static_cast<uint32_t>(divisor.deviceId) == key->deviceId &&
            static_cast<uint32_t>(divisor.manufacturerId) == key->manufacturerId) {
            count = divisor.count;
            horizontal = divisor.horizontal != 0;
        }
    }
}

void DeviceManager::SetDeviceDivisor(const QModelIndex& index, int count, bool horizontal)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    if (!key || key->templateId > 0 || !server_ || count < 1 || static_cast<size_t>(count) > kMostSegments) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    // Every output of the device: the rows of the model and the windows.
    std::vector<uint32_t> outputs;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const auto other = KeyOf(model_->index(row, 0));
        if (other && other->templateId == 0 && other->deviceId == key->deviceId &&
            other->manufacturerId == key->manufacturerId &&
            std::find(outputs.begin(), outputs.end(), other->output) == outputs.end()) {
            outputs.push_back(other->output);
        }
    }
    // A divisor that does not fit one of the outputs changes none.
    for (const uint32_t output : outputs) {
        const RowKey whole{key->deviceId, key->manufacturerId, output, 0, 0};
        std::vector<Window> segments = Segments(mapping, whole);
        if (segments.empty()) {
            continue;
        }
        const QSize size = OutputSize(whole);
        // Old splits are undone first, so the new parts are measured on the whole output and not
        // on its first segment.
        JoinAfter(segments, 0, size.width(), size.height());
        // Equal parts along the direction; the last takes what is left.
        const int32_t pw = segments[0].pixelWidth;
        const int32_t ph = segments[0].pixelHeight;
        // Ten LEDs in 3 parts give 3, 3 and 4. Vertically, 8 x 10 gives parts of 3 rows, cut after
        // 24 LEDs each, and a last one of 4 rows.
        const int32_t part = (horizontal ? pw : ph) / count;
        // SplitSegment cuts a matrix only between rows, so a horizontal divisor needs a one-high
        // output. Returning drops the local mapping, including outputs already divided in it.
        if (count > 1 && (part < 1 || (horizontal && ph != 1))) {
            return;
        }
        for (int k = 1; k < count; ++k) {
            // Each cut takes one part off the remainder, which the previous cut left at place k -
            // 1.
            SplitSegment(segments, static_cast<size_t>(k - 1), horizontal ? part : part * pw);
        }
        ReplaceSegments(mapping, whole, segments);
    }
    std::erase_if(mapping.divisors, [&](const auto& divisor) {
        return static_cast<uint32_t>(divisor.deviceId) == key->deviceId &&
               static_cast<uint32_t>(divisor.manufacturerId) == key->manufacturerId;
    });
    // One horizontal part is what GetDeviceDivisor reports without an entry, so it is not stored;
    // a single vertical part is, to keep its direction.
    if (count > 1 || !horizontal) {
        mapping.divisors.push_back({static_cast<int32_t>(key->deviceId), static_cast<int32_t>(key->manufacturerId), count,
                                    horizontal ? 1 : 0});
    }
    server_->SetMapping(std::move(mapping));
    SyncRows();
}
