/*
 * Gives the module plain function pointers for reading rows and writing pixels, although those
 * functions take no argument that says which frame is meant. A fixed table of slots solves this:
 * each slot has its own compiled set of callbacks, and a binding claims a free slot, fills in its
 * plane pointers and hands out that slot's functions. The logged set counts and checks each call,
 * then passes valid writes on to the fast set. The slot is released when the binding ends, so the
 * callbacks are of use only while it lives.
 */
#include "standin/core/frame_access.h"

#include <array>
#include <atomic>
#include <utility>

#include "standin/core/host_error.h"

namespace standin {

namespace {

// What a slot's callbacks need, flat, so that a store costs one lookup.
struct Target {
    // Plane pointers are borrowed from the two frames, which must outlive the binding and keep
    // their storage.
    const uint8_t *in[4]; // the input planes: red, green, blue, alpha
    uint8_t *out[4];      // the output planes
    uint32_t width, height;
    const uint8_t *zeroRow;
    FrameBinding *binding;
};

// Written only by the binding that claimed the slot, before it hands the
// record to the module; the claim flag orders it against the slot's
// previous owner.
std::array<Target, kFrameBindingSlots> targets{};
// True while a binding owns the slot. These flags are all that keeps bindings on different threads
// apart.
std::array<std::atomic<bool>, kFrameBindingSlots> claimed{};
// Rows asked for outside the frame read as zeros; kMaxFrameSide of them.
const std::vector<uint8_t> zeros(kMaxFrameSide, 0);

// A negative coordinate turns into a huge unsigned one (-1 becomes 4294967295), so one comparison
// per axis covers both ends.
bool inFrame(const Target &t, int32_t x, int32_t y)
{
    return static_cast<uint32_t>(x) < t.width && static_cast<uint32_t>(y) < t.height;
}

size_t at(const Target &t, int32_t x, int32_t y)
{
    return static_cast<size_t>(y) * t.width + static_cast<size_t>(x);
}

// K is fixed at compile time and stands in for the missing context argument: each slot has its own
// copy of this function.
template <size_t K>
uint8_t *readLine(int32_t code, int32_t row)
{
    const Target &t = targets[K];
    const auto plane = static_cast<uint32_t>(code - FRAME_RED);
    // A code below FRAME_RED wraps to a large number and fails the same test as one that is too
    // high. The zero row is as long as the widest frame allowed, so the module can read a full row
    // from it.
    if (plane >= 4 || static_cast<uint32_t>(row) >= t.height)
        return const_cast<uint8_t *>(t.zeroRow);
    // The module's row pointers are not const; it never writes through them.
    return const_cast<uint8_t *>(t.in[plane]) + static_cast<size_t>(row) * t.width;
}

template <size_t K>
void setRgb(int32_t x, int32_t y, const uint8_t rgb[3])
{
    const Target &t = targets[K];
    // A write without a colour or outside the frame is dropped silently here; only the logged
    // callbacks count it.
    if (!rgb || !inFrame(t, x, y))
        return;
    const size_t i = at(t, x, y);
    t.out[0][i] = rgb[0];
    t.out[1][i] = rgb[1];
    t.out[2][i] = rgb[2];
}

template <size_t K>
void setAlpha(int32_t x, int32_t y, uint8_t alpha)
{
    const Target &t = targets[K];
    if (inFrame(t, x, y))
        t.out[3][at(t, x, y)] = alpha;
}

template <size_t K>
uint8_t *loggedReadLine(int32_t code, int32_t row)
{
    return targets[K].binding->loggedReadLine(code, row);
}

template <size_t K>
void loggedSetRgb(int32_t x, int32_t y, const uint8_t rgb[3])
{
    targets[K].binding->loggedSetRgb(x, y, rgb);
}

template <size_t K>
void loggedSetAlpha(int32_t x, int32_t y, uint8_t alpha)
{
    targets[K].binding->loggedSetAlpha(x, y, alpha);
}

struct Callbacks {
    uint8_t *(*readLine)(int32_t, int32_t);
    void (*setRgb)(int32_t, int32_t, const uint8_t[3]);
    void (*setAlpha)(int32_t, int32_t, uint8_t);
};

// Expands to one entry per slot, so that entry k holds the functions compiled for slot k. The
// index must match the slot number used for targets.
template <size_t... K>
constexpr std::array<Callbacks, sizeof...(K)> fastTable(std::index_sequence<K...>)
{
    return {Callbacks{&readLine<K>, &setRgb<K>, &setAlpha<K>}...};
}

template <size_t... K>
constexpr std::array<Callbacks, sizeof...(K)> loggedTable(std::index_sequence<K...>)
{
    return {Callbacks{&loggedReadLine<K>, &loggedSetRgb<K>, &loggedSetAlpha<K>}...};
}

constexpr auto fastCallbacks = fastTable(std::make_index_sequence<kFrameBindingSlots>());
constexpr auto loggedCallbacks = loggedTable(std::make_index_sequence<kFrameBindingSlots>());

// Takes the lowest free slot and does not wait for one: when all are in use it throws.
size_t claimSlot()
{
    for (size_t k = 0; k < kFrameBindingSlots; ++k) {
        bool expected = false;
        // Checks and claims in one atomic step, so two threads cannot get the same slot. Acquire
        // pairs with the release in the destructor, making the previous owner's last writes to the
        // record visible first.
        if (claimed[k].compare_exchange_strong(expected, true, std::memory_order_acquire))
            return k;
    }
    throw HostError("more than " + std::to_string(kFrameBindingSlots) +
                    " frames are being processed at once");
}

} // namespace

FrameBinding::FrameBinding(const Frame &input, Frame &output, int32_t number, double time,
                           CallLog log)
    : width_(input.width()), height_(input.height())
{
    // Comes before the claim because a constructor that throws runs no destructor, and the slot
    // would stay taken. One frame for both roles is refused, since the module would then read back
    // its own writes.
    if (input.width() != output.width() || input.height() != output.height() ||
        &input == &output)
        throw HostError("a frame binding needs two distinct frames of one size");
    slot_ = claimSlot();
    Target &t = targets[slot_];
    for (int32_t c = 0; c < 4; ++c) {
        t.in[c] = input.plane(FRAME_RED + c);
        t.out[c] = output.plane(FRAME_RED + c);
    }
    t.width = static_cast<uint32_t>(width_);
    t.height = static_cast<uint32_t>(height_);
    t.zeroRow = zeros.data();
    // The logged callbacks find their counters through this pointer, so the binding must stay at
    // this address while the module runs.
    t.binding = this;
    const Callbacks &calls = (log == CallLog::On ? loggedCallbacks : fastCallbacks)[slot_];
    access_.width = width_;
    access_.height = height_;
    access_.frame = number;
    access_.time = time;
    access_.readLine = calls.readLine;
    access_.setRgb = calls.setRgb;
    access_.setAlpha = calls.setAlpha;
}

FrameBinding::~FrameBinding()
{
    // Cleared before the flag is released; afterwards another thread may own the slot, and this
    // would wipe its record.
    targets[slot_] = Target{};
    claimed[slot_].store(false, std::memory_order_release);
}

bool FrameBinding::inside(int32_t x, int32_t y) const
{
    return x >= 0 && y >= 0 && x < width_ && y < height_;
}

// The order expected is row by row, with setRgb and then setAlpha for each pixel. At width 4,
// pixel (1, 2) is number 9: its colour must come while nextPixel_ is 9, and its alpha then moves
// that on to 10.
void FrameBinding::checkOrder(int32_t x, int32_t y, bool alpha)
{
    int64_t pixel = static_cast<int64_t>(y) * width_ + x;
    // One step out of turn clears the flag for the rest of the call; nothing here sets it again.
    if (pixel != nextPixel_ || alpha != expectAlpha_)
        counts_.writesInOrder = false;
    if (alpha)
        ++nextPixel_;
    expectAlpha_ = !alpha;
}

uint8_t *FrameBinding::loggedReadLine(int32_t code, int32_t row)
{
    ++counts_.readLineCalls;
    if (code < FRAME_RED || code > FRAME_ALPHA || row < 0 || row >= height_)
        ++counts_.badCalls;
    // A bad request is counted but still answered by the fast version, with the zero row, so
    // logging does not change what the module reads.
    return fastCallbacks[slot_].readLine(code, row);
}

void FrameBinding::loggedSetRgb(int32_t x, int32_t y, const uint8_t rgb[3])
{
    ++counts_.setRgbCalls;
    // A rejected write also counts as out of order, and it leaves the expected position where it
    // was.
    if (!rgb || !inside(x, y)) {
        ++counts_.badCalls;
        counts_.writesInOrder = false;
        return;
    }
    checkOrder(x, y, false);
    fastCallbacks[slot_].setRgb(x, y, rgb);
}

void FrameBinding::loggedSetAlpha(int32_t x, int32_t y, uint8_t alpha)
{
    ++counts_.setAlphaCalls;
    // Tested before checkOrder, so that a position outside the frame cannot move nextPixel_ on.
    if (!inside(x, y)) {
        ++counts_.badCalls;
        counts_.writesInOrder = false;
        return;
    }
    checkOrder(x, y, true);
    fastCallbacks[slot_].setAlpha(x, y, alpha);
}

} // namespace standin
