/*
 * Picks a gpsbabel input format from a file's extension and runs gpsbabel as a child process to
 * turn the file into GPX, which is collected from its standard output and parsed by the GPX
 * reader. Failing to run the program and failing to convert the file give different messages.
 */
#include "standin/telemetry/gpsbabel_reader.h"

#include <cctype>
#include <map>
#include <vector>

#include "standin/core/host_error.h"
#include "standin/process/child_process.h"
#include "standin/telemetry/gpx_reader.h"

namespace standin {

std::optional<std::string> gpsbabelFormatFor(const std::filesystem::path &file)
{
    static const std::map<std::string, std::string> formats = {
        {".fit", "garmin_fit"}, {".tcx", "gtrnctr"}, {".kml", "kml"},   {".igc", "igc"},
        {".nmea", "nmea"},      {".nme", "nmea"},    {".gdb", "gdb"},   {".loc", "geo"},
        {".kmz", "kml"},        {".trl", "dmtlog"},  {".sbp", "sbp"},   {".sbn", "sbn"}};
    // Lowered to match the keys, so .FIT also finds garmin_fit.
    std::string ext = file.extension().string();
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto found = formats.find(ext);
    if (found == formats.end())
        return std::nullopt;
    return found->second;
}

TelemetryTable readWithGpsbabel(const std::filesystem::path &file, const std::string &format)
{
    // Tracks only (-t), written as GPX 1.1 with Garmin's extensions so that
    // heart rate, cadence and temperature come along.
    std::vector<std::string> argv = {"gpsbabel", "-t", "-i", format, "-f", file.string(),
                                     "-o", "gpx,gpxver=1.1,garminextensions", "-F", "-"};
    std::string gpx;
    int status = 0;
    std::string output;
    try {
        ChildProcess child(argv, ChildProcess::Pipe::fromStdout);
        std::vector<std::byte> buffer(size_t{1} << 16);
        for (;;) {
            const size_t n = child.read(buffer);
            gpx.append(reinterpret_cast<const char *>(buffer.data()), n);
            // A read that does not fill the buffer is taken as the end of the output. The wait
            // comes after the loop, because a child blocked on a full pipe would not exit.
            if (n < buffer.size())
                break;
        }
        status = child.wait();
        output = child.output();
    } catch (const HostError &e) {
        throw HostError(file.string() + ": reading it needs gpsbabel, which could not be run (" +
                        e.what() + "); install it (apt-get install gpsbabel)");
    }
    if (status != 0) {
        // Trailing blanks go first so that the last line has text. With no line break rfind gives
        // npos, and npos + 1 is 0, which takes the whole output.
        while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back())))
            output.pop_back();
        throw HostError(file.string() + ": gpsbabel could not read it as " + format +
                        (output.empty() ? "" : ": " + output.substr(output.rfind('\n') + 1)));
    }
    TelemetryTable table = readGpxText(gpx, file.string() + " (through gpsbabel)");
    // The longer label above is for mistakes found in the GPX; the table itself carries the real
    // file name.
    table.file = file.string();
    return table;
}

} // namespace standin
