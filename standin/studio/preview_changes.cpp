#include "standin/studio/preview_changes.h"

#include <cstring>

#include "host/lw_plugin.h"

namespace standin {

namespace {

// Unchanged pixels up to this many between two changed ones are sent
// rather than starting a new run (a run's head is two pixels' worth).
constexpr std::size_t kJoinedGap = 4;

void putWord(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t word(const uint8_t *at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

} // namespace

std::vector<uint8_t> changesFrom(const Frame &base, const Frame &picture)
{
    const std::size_t count =
        static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height());
    const uint8_t *was[4], *now[4];
    for (int c = 0; c < 4; ++c) {
        was[c] = base.plane(FRAME_RED + c);
        now[c] = picture.plane(FRAME_RED + c);
    }
    // Which pixels differ, in one pass the compiler vectorises; the runs
    // are then found by skipping the zero bytes eight at a time.
    std::vector<uint8_t> differs(count + sizeof(uint64_t), 0);
    for (std::size_t i = 0; i < count; ++i)
        differs[i] = static_cast<uint8_t>((was[0][i] ^ now[0][i]) | (was[1][i] ^ now[1][i]) |
                                          (was[2][i] ^ now[2][i]) | (was[3][i] ^ now[3][i]));
    auto nextChanged = [&](std::size_t i) {
        while (i < count) {
            uint64_t eight;
            std::memcpy(&eight, &differs[i], sizeof eight);
            if (eight == 0) {
                i += sizeof eight;
                continue;
            }
            while (differs[i] == 0)
                ++i;
            return i;
        }
        return count;
    };
    std::vector<uint8_t> out;
    for (std::size_t i = nextChanged(0); i < count;) {
        // The run goes on while the next changed pixel is near enough.
        const std::size_t first = i;
        std::size_t last = i, next = nextChanged(i + 1);
        while (next < count && next - last <= kJoinedGap + 1) {
            last = next;
            next = nextChanged(next + 1);
        }
        const std::size_t pixels = last - first + 1;
        std::size_t at = out.size();
        out.resize(at + 8 + pixels * 4);
        putWord(&out[at], static_cast<uint32_t>(first));
        putWord(&out[at + 4], static_cast<uint32_t>(pixels));
        at += 8;
        for (std::size_t p = first; p <= last; ++p, at += 4)
            for (int c = 0; c < 4; ++c)
                out[at + static_cast<std::size_t>(c)] = now[c][p];
        i = next;
    }
    return out;
}

bool applyChanges(std::span<uint8_t> rgba, std::span<const uint8_t> changes)
{
    const std::size_t pixels = rgba.size() / 4;
    std::size_t at = 0;
    while (at < changes.size()) {
        if (changes.size() - at < 8)
            return false;
        const std::size_t first = word(&changes[at]), count = word(&changes[at + 4]);
        at += 8;
        if (first > pixels || count > pixels - first || count * 4 > changes.size() - at)
            return false;
        std::memcpy(&rgba[first * 4], &changes[at], count * 4);
        at += count * 4;
    }
    return true;
}

} // namespace standin
