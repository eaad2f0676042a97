#include "standin/files/raw_frames.h"

#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#endif

namespace standin {

void setBinaryMode(std::FILE *stream)
{
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    // A frame is megabytes and a pipe holds 64 KiB by default: a larger
    // pipe takes a frame in far fewer wake-ups of the two ends. Best effort.
    const int fd = ::fileno(stream);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
        (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif
}

RawFrameReader::RawFrameReader(std::istream &in, int32_t width, int32_t height, std::string name)
    : in_(in), width_(width), height_(height), name_(std::move(name))
{
    // An empty frame would never reach the end of the stream.
    if (width <= 0 || height <= 0)
        throw HostError("raw frames need a size of at least 1x1");
}

namespace {
struct RawFrameBytes : StagedFrameSource::Fetched {
    // Not zeroed first: the stream fills every byte or the frame is refused.
    std::unique_ptr<uint8_t[]> data;
};
} // namespace

std::unique_ptr<StagedFrameSource::Fetched> RawFrameReader::fetch(int32_t number)
{
    const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    auto fetched = std::make_unique<RawFrameBytes>();
    fetched->data.reset(new uint8_t[bytes]);
    in_.read(reinterpret_cast<char *>(fetched->data.get()), static_cast<std::streamsize>(bytes));
    const auto got = static_cast<size_t>(in_.gcount());
    if (got == 0 && bytes > 0 && in_.eof())
        return nullptr;
    if (got != bytes)
        throw HostError(name_ + " ended inside frame " + std::to_string(number) + " (" +
                        std::to_string(got) + " of " + std::to_string(bytes) + " bytes of a " +
                        std::to_string(width_) + "x" + std::to_string(height_) +
                        " RGBA frame)");
    return fetched;
}

Frame RawFrameReader::decode(Fetched &fetched)
{
    auto &bytes = static_cast<RawFrameBytes &>(fetched);
    Frame frame = Frame::fromRgba8(width_, height_, bytes.data.get());
    bytes.data.reset(); // the frame holds them now
    return frame;
}

RawFrameWriter::RawFrameWriter(std::ostream &out, std::string name)
    : out_(out), name_(std::move(name))
{
}

namespace {
struct RawBytes : StagedFrameSink::Prepared {
    std::vector<uint8_t> data;
};
} // namespace

std::unique_ptr<StagedFrameSink::Prepared> RawFrameWriter::prepare(int32_t, const Frame &frame,
                                                                   SourceSamples *)
{
    auto bytes = std::make_unique<RawBytes>();
    bytes->data = frame.toRgba8();
    return bytes;
}

void RawFrameWriter::commit(int32_t, std::unique_ptr<Prepared> prepared)
{
    const std::vector<uint8_t> &data = static_cast<RawBytes &>(*prepared).data;
    out_.write(reinterpret_cast<const char *>(data.data()),
               static_cast<std::streamsize>(data.size()));
    out_.flush();
    if (!out_)
        throw HostError("cannot write frames to " + name_);
}

} // namespace standin
