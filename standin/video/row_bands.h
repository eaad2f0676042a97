// A picture's rows in bands, taken up by whichever render threads are free
// at the moment, so that one frame's conversion is not left to one thread
// while the encoder waits for it and other threads idle. The calling
// thread, while it waits for the other bands, takes no other work of the
// pipeline (another frame's whole render), which would hold its own frame
// back. Each band's result depends on its rows alone: the bytes are the
// same however the rows are split.
#ifndef STANDIN_VIDEO_ROW_BANDS_H
#define STANDIN_VIDEO_ROW_BANDS_H

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <cstdint>

namespace standin {

// band(first, end) for bands of rows first..end - 1 covering 0..rows - 1.
template <typename F>
void inRowBands(int32_t rows, const F &band)
{
    constexpr int32_t kRowsPerBand = 32; // a few hundred kB of a 1080p frame
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(
            tbb::blocked_range<int32_t>(0, rows, kRowsPerBand),
            [&](const tbb::blocked_range<int32_t> &r) { band(r.begin(), r.end()); },
            tbb::simple_partitioner());
    });
}

} // namespace standin

#endif
