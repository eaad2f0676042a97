// What the PNG writer and reader share: the signature, big-endian numbers
// and the chunk checksum.
#ifndef STANDIN_IMAGES_PNG_CHUNKS_H
#define STANDIN_IMAGES_PNG_CHUNKS_H

#include <isa-l/crc.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace standin::png {

inline constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// A chunk's length, type and checksum around its data.
inline constexpr size_t kChunkFrame = 12;
// The largest chunk length the format allows.
inline constexpr uint32_t kMaxChunkLength = 0x7fffffffu;

inline uint32_t readBe32(const unsigned char *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void writeBe32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline bool isType(const unsigned char *type, const char (&name)[5])
{
    return std::memcmp(type, name, 4) == 0;
}

// The checksum of a chunk whose type starts at typeAndData: the CRC-32 of
// zlib and gzip, which ISA-L computes in its reflected form.
inline uint32_t chunkCrc(const unsigned char *typeAndData, size_t dataLength)
{
    return crc32_gzip_refl(0, typeAndData, 4 + dataLength);
}

} // namespace standin::png

#endif
