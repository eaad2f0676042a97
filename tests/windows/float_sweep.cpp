// Prints a digest of the module's float-to-pixel arithmetic over wide
// sweeps: base-grid scaling for every base size over many frame sizes, and
// the truncated rotations over integer legs and many angles. The Windows
// and the Linux builds must print the same text; a build that computes in
// x87 extended precision or fuses multiply-adds does not.
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "render/primitives.h"
#include "render/scale.h"

namespace {

struct Digest {
    uint64_t hash = 1469598103934665603ull; // FNV-1a over the results
    uint64_t count = 0;
    void add(int32_t v)
    {
        hash = (hash ^ static_cast<uint32_t>(v)) * 1099511628211ull;
        ++count;
    }
    void print(const char *name) const
    {
        std::printf("%s %llu %016llx\n", name, static_cast<unsigned long long>(count),
                    static_cast<unsigned long long>(hash));
    }
};

} // namespace

int main()
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // the same bytes as the Linux build prints
#endif
    const int32_t baseWidths[] = {160, 320, 640, 1280, 2560};
    const int32_t baseHeights[] = {120, 240, 480, 960, 1920};

    Digest scale;
    for (int k = 0; k < 5; ++k)
        for (int32_t side = 1; side <= 4100; side += 11) {
            const double sx = static_cast<double>(side) / baseWidths[k];
            const double sy = static_cast<double>(side) / baseHeights[k];
            for (int32_t v = -600; v <= 3000; ++v) {
                scale.add(hudScale(v, sx));
                scale.add(hudScale(v, sy));
            }
        }
    scale.print("scale");

    Digest rotation;
    for (int32_t deg = -720; deg <= 720; deg += 3) {
        const double angle = deg * 0.017453292519943295;
        for (int32_t a = -300; a <= 300; a += 2)
            for (int32_t b = -300; b <= 300; b += 7) {
                rotation.add(hudTruncToInt(rotateX(a, b, angle)));
                rotation.add(hudTruncToInt(rotateY(a, b, angle)));
            }
    }
    for (int32_t k = 0; k < 100000; ++k) {
        const double angle = k * 0.00123456789 - 250.0;
        rotation.add(hudTruncToInt(rotateX(0, 1000, angle)));
        rotation.add(hudTruncToInt(rotateY(45, -1000, angle)));
        rotation.add(hudTruncToInt(rotateX(-1919, 7, angle)));
    }
    rotation.print("rotation");
    return 0;
}
