// Telemetry readers: every source format and CSV dialect read to the same
// samples as a plain CSV holding the same data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_support.h"
#include "temp_dir.h"
#include "standin/core/host_error.h"
#include "standin/telemetry/telemetry_source.h"
#include "standin/telemetry/time_text.h"

namespace fs = std::filesystem;
using standin::TelemetryTable;

namespace {

// Three fixes, at 0, 1 and 3 s, from 2024-05-01T12:00:00Z.
constexpr double kStart = 1714564800;
// The step from 1 to 3 s is uneven on purpose of the checks: a reader that took the row number for
// the time would give 2 instead of 3 in the last row.
const char *kPlainCsv = "time,lat,lon,ele\n"
                        "0,46.5,7.25,500.5\n"
                        "1,46.5001,7.2502,501\n"
                        "3,46.5003,7.2503,502\n";

// Reads one file into the tables it holds, a list because an id column can split a log. Callers
// that want a single table copy front() out in the same statement, since the list is a temporary
// that dies at its end.
std::vector<TelemetryTable> read(const fs::path &file, standin::SourceOptions options = {})
{
    return standin::readTelemetryFiles({file}, options);
}

// The same times and, for each column of the expected table, the same
// values (within tolerance, for formats that round).
void expectSameSamples(const TelemetryTable &got, const TelemetryTable &want,
                       const std::vector<std::pair<std::string, std::string>> &columns,
                       double tolerance)
{
    // A failed ASSERT leaves this helper only, not the calling test. It has to come first, as the
    // loops below index both tables by the expected row count.
    ASSERT_EQ(got.rows(), want.rows());
    for (size_t r = 0; r < want.rows(); ++r)
        EXPECT_NEAR(got.time[r], want.time[r], 1e-6) << "row " << r;
    // Each pair is the column's name in the table under test, then its name in the expected one,
    // because formats differ: an SRT log says latitude where the CSV says lat.
    for (const auto &[gotName, wantName] : columns) {
        const standin::TelemetryColumn *g = got.find(gotName), *w = want.find(wantName);
        // find() gives a pointer, so a missing column has to stop the comparison here, before the
        // values are reached through it.
        ASSERT_TRUE(g) << gotName << " among " << ::testing::PrintToString(got.names());
        ASSERT_TRUE(w) << wantName;
        // A tolerance of 0 demands equal doubles. The times above keep their own fixed limit of
        // 1e-6 s whatever the caller passes.
        for (size_t r = 0; r < want.rows(); ++r)
            EXPECT_NEAR(g->values[r], w->values[r], tolerance) << gotName << " row " << r;
    }
}

// Builds the three fixes of kPlainCsv as a GPX track. Version 1.0 puts a speed straight into the
// point, while 1.1 nests heart rate and temperature inside extensions, so the two results exercise
// different paths to a column.
std::string gpx(bool version10)
{
    std::string points;
    // Three spellings of the same clock: 14:00:01 at +02:00 is 12:00:01Z, and the last one carries
    // a fraction. Read properly they lie 0, 1 and 3 s after the first.
    const char *times[] = {"2024-05-01T12:00:00Z", "2024-05-01T14:00:01+02:00",
                           "2024-05-01T12:00:03.000Z"};
    // Kept as text with the digits of the CSV, so that both parse to the same double and can be
    // compared with tolerance 0.
    const char *fixes[][3] = {{"46.5", "7.25", "500.5"}, {"46.5001", "7.2502", "501"},
                              {"46.5003", "7.2503", "502"}};
    for (int k = 0; k < 3; ++k) {
        points += std::string("<trkpt lat=\"") + fixes[k][0] + "\" lon=\"" + fixes[k][1] +
                  "\"><ele>" + fixes[k][2] + "</ele><time>" + times[k] + "</time>";
        if (version10)
            points += "<speed>" + std::to_string(10 + k) + "</speed>";
        else
            points += "<extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>" +
                      std::to_string(120 + k) +
                      "</gpxtpx:hr><gpxtpx:atemp>21.5</gpxtpx:atemp></gpxtpx:TrackPointExtension>"
                      "</extensions>";
        points += "</trkpt>\n";
    }
    // The gpxtpx prefix is declared in the 1.1 header alone, the version whose points use it.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"") +
           (version10 ? "1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\"" :
                        "1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                        "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\"") +
           " creator=\"test\">\n<trk><name>t</name><trkseg>\n" + points + "</trkseg></trk></gpx>\n";
}

TEST(TelemetryReaders, EachFormatReadsToTheSamplesOfTheSameCsv)
{
    TempDir dir;
    const TelemetryTable plain = read(dir.write("plain.csv", kPlainCsv)).front();
    // The same fixes with dated times. The first date becomes startEpoch and the row times count
    // from it, which is why dated logs can be compared with the plain table's 0, 1 and 3.
    const TelemetryTable iso = read(dir.write("iso.csv",
                                              "time,lat,lon,ele\n"
                                              "2024-05-01T12:00:00Z,46.5,7.25,500.5\n"
                                              "2024-05-01T12:00:01Z,46.5001,7.2502,501\n"
                                              "2024-05-01T12:00:03.0Z,46.5003,7.2503,502\n"))
                                   .front();
    EXPECT_EQ(iso.startEpoch, kStart);

    const TelemetryTable gpx11 = read(dir.write("a.gpx", gpx(false))).front();
    expectSameSamples(gpx11, iso, {{"lat", "lat"}, {"lon", "lon"}, {"ele", "ele"}}, 0);
    EXPECT_EQ(gpx11.startEpoch, kStart);
    ASSERT_TRUE(gpx11.find("hr") && gpx11.find("atemp")) << ::testing::PrintToString(gpx11.names());
    EXPECT_EQ(gpx11.find("hr")->values, (std::vector<double>{120, 121, 122}));

    const TelemetryTable gpx10 = read(dir.write("b.gpx", gpx(true))).front();
    expectSameSamples(gpx10, plain, {{"lat", "lat"}, {"lon", "lon"}, {"ele", "ele"}}, 0);
    EXPECT_EQ(gpx10.find("speed")->values, (std::vector<double>{10, 11, 12}));

    // The blocks vary on purpose of coverage: the first ends its lines with LF and has a date, the
    // second uses CRLF, and the third adds the GPS and BAROMETER form. Only the first is dated, so
    // the others must reach 1 and 3 s without a date of their own.
    const TelemetryTable srt =
        read(dir.write("clip.srt",
                       "1\n00:00:00,000 --> 00:00:00,033\n<font size=\"28\">FrameCnt: 1, DiffTime: "
                       "33ms\n2024-05-01 12:00:00.000\n[iso : 100] [shutter : 1/500.0] [latitude: "
                       "46.5] [longitude: 7.25] [rel_alt: 12.5 abs_alt: 500.5] </font>\n\n"
                       "2\r\n00:00:01,000 --> 00:00:01,033\r\n<font size=\"28\">FrameCnt: 2\r\n"
                       "[iso : 100] [shutter : 1/500.0] [latitude: 46.5001] [longitude: 7.2502] "
                       "[rel_alt: 13 abs_alt: 501]</font>\r\n\r\n"
                       "3\n00:00:03,000 --> 00:00:03,033\nGPS(7.2503,46.5003,17) BAROMETER:13.5\n"
                       "[latitude: 46.5003] [longitude: 7.2503] [abs_alt: 502]\n"))
            .front();
    // abs_alt is the height that matches ele, 500.5 in the first row; rel_alt shares its brackets
    // there but holds 12.5.
    expectSameSamples(srt, plain, {{"latitude", "lat"}, {"longitude", "lon"}, {"abs_alt", "ele"}}, 0);
    EXPECT_EQ(srt.startEpoch, kStart);
    // The shutter is written as a fraction, so 1/500.0 must come out as 0.002 and not as 1.
    EXPECT_DOUBLE_EQ(srt.find("shutter")->values[0], 1 / 500.0);
    EXPECT_EQ(srt.find("barometer")->values[2], 13.5);

    // FIT, made by gpsbabel from our GPX, read back through gpsbabel: FIT
    // keeps positions to about 1e-7 degrees and heights to 0.2 m.
    const fs::path fit = dir / "ride.fit";
    // The input is the a.gpx written above into the same directory, so that write has to come
    // before this command.
    const std::string make = "gpsbabel -i gpx -f " + shellQuote((dir / "a.gpx").string()) +
                             " -o garmin_fit -F " + shellQuote(fit.string());
    // Without gpsbabel, or when it fails, there is no FIT file to compare, so the test ends here.
    ASSERT_EQ(std::system(make.c_str()), 0);
    const TelemetryTable fromFit = read(fit).front();
    expectSameSamples(fromFit, iso, {{"lat", "lat"}, {"lon", "lon"}}, 1e-6);
    // Heights go in a call of their own because one tolerance covers all columns of a call, and
    // 0.2 would be far too loose for degrees.
    expectSameSamples(fromFit, iso, {{"ele", "ele"}}, 0.2);
    EXPECT_EQ(fromFit.startEpoch, kStart);
}

TEST(TelemetryReaders, CsvDialectsReadToTheSameSamples)
{
    // Options are filled by position, so they must follow the order of the fields in CsvOptions.
    // Rows with {} leave the dialect to the reader, as with the tabs. The quoted row also has a
    // blank line, padding around a number and no final newline, yet must still give three samples.
    struct Row {
        const char *name, *text;
        standin::CsvOptions options;
    } rows[] = {
        {"crlf-bom.csv", "\xEF\xBB\xBFtime,lat,lon,ele\r\n0,46.5,7.25,500.5\r\n1,46.5001,7.2502,501\r\n"
                         "3,46.5003,7.2503,502\r\n", {}},
        {"quoted.csv", "\"time\",\"lat\",\"lon\",\"ele\"\n\"0\",46.5,\"7.25\",500.5\n\n1, 46.5001 ,"
                       "7.2502,\"501\"\n3,46.5003,7.2503,502", {}},
        {"comma.csv", "time;lat;lon;ele\n0;46,5;7,25;500,5\n1;46,5001;7,2502;501\n3;46,5003;"
                      "7,2503;502\n", {';', true, "", standin::TimeUnit::automatic, ""}},
        {"tabs.tsv", "time\tlat\tlon\tele\n0\t46.5\t7.25\t500.5\n1\t46.5001\t7.2502\t501\n3\t"
                     "46.5003\t7.2503\t502\n", {}},
        {"ms.csv", "time_ms,lat,lon,ele\n1000,46.5,7.25,500.5\n2000,46.5001,7.2502,501\n4000,"
                   "46.5003,7.2503,502\n", {}},
        {"unix.csv", "stamp,lat,lon,ele\n1714564800,46.5,7.25,500.5\n1714564801,46.5001,7.2502,501\n"
                     "1714564803,46.5003,7.2503,502\n",
         {0, false, "stamp", standin::TimeUnit::unixSeconds, ""}},
        {"unixms.csv", "lat,lon,ele,timestamp\n46.5,7.25,500.5,1714564800000\n46.5001,7.2502,501,"
                       "1714564801000\n46.5003,7.2503,502,1714564803000\n", {}},
        {"offset.csv", "t,lat,lon,ele\n2024-05-01 14:00:00+02:00,46.5,7.25,500.5\n"
                       "2024-05-01T12:00:01Z,46.5001,7.2502,501\n2024-05-01T12:00:03.0Z,46.5003,"
                       "7.2503,502\n", {}},
    };
    TempDir dir;
    const TelemetryTable plain = read(dir.write("plain.csv", kPlainCsv)).front();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        standin::SourceOptions options;
        options.csv = row.options;
        TelemetryTable got = read(dir.write(row.name, row.text), options).front();
        // 1000, 2000 and 4000 ms read as 1, 2 and 4 s; taking off 1 gives the 0, 1 and 3 of the
        // plain table. Dated rows need no such shift, since their times already count from the
        // first.
        if (std::string(row.name) == "ms.csv")
            for (double &t : got.time)
                t -= 1; // a log of its own time keeps it: this one starts at 1 s
        expectSameSamples(got, plain, {{"lat", "lat"}, {"lon", "lon"}, {"ele", "ele"}}, 1e-12);
    }
}

TEST(TelemetryReaders, AnIdColumnSplitsTheLogIntoVehicles)
{
    TempDir dir;
    standin::SourceOptions options;
    options.csv.idColumn = "contact";
    // The two vehicles' rows are interleaved and unequal in number. Each table must keep just its
    // own times: B has 0 and 2, with nothing filled in at 1 or 3.
    const std::vector<TelemetryTable> tables =
        read(dir.write("contacts.csv", "time,contact,x\n0,A,1\n0,B,10\n1,A,2\n2,B,30\n3,A,4\n"), options);
    // Stops the test before tables[1] is touched if the split gave fewer tables.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].vehicle, "A");
    EXPECT_EQ(tables[0].time, (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(tables[0].find("x")->values, (std::vector<double>{1, 2, 4}));
    EXPECT_EQ(tables[1].vehicle, "B");
    EXPECT_EQ(tables[1].time, (std::vector<double>{0, 2}));
    EXPECT_EQ(tables[1].find("x")->values, (std::vector<double>{10, 30}));
}

TEST(TelemetryReaders, TimesInEveryForm)
{
    using standin::TimeUnit;
    // With the automatic unit the size of a bare number decides: 12.5 is seconds in the log's own
    // time, 1714564800 is Unix seconds and 1714564800250 Unix milliseconds. Offsets are taken off
    // to reach UTC, so 13:30 at +01:30 is 12:00, and a date without a zone counts as UTC. February
    // 30 runs on into March 1, which is the 1709287200 expected.
    struct Row {
        const char *text;
        TimeUnit unit;
        double seconds; // NaN: not a time
        bool absolute;
    } rows[] = {
        {"12.5", TimeUnit::automatic, 12.5, false},
        {"1500", TimeUnit::milliseconds, 1.5, false},
        {"1714564800", TimeUnit::automatic, kStart, true},
        {"1714564800250", TimeUnit::automatic, kStart + 0.25, true},
        {"1714564800250", TimeUnit::unixMilliseconds, kStart + 0.25, true},
        {"2024-05-01T12:00:00Z", TimeUnit::automatic, kStart, true},
        {"2024-05-01T12:00:00.75", TimeUnit::iso8601, kStart + 0.75, true},
        {"2024-05-01T13:30:00+01:30", TimeUnit::iso8601, kStart, true},
        {"2024-05-01T10:00:00-0200", TimeUnit::iso8601, kStart, true},
        {"2024-02-30T10:00:00Z", TimeUnit::iso8601, 1709287200, true}, // held as given: no calendar check beyond 31
        {"2024-13-01T00:00:00Z", TimeUnit::iso8601, NAN, false},
        {"12:00:00", TimeUnit::automatic, NAN, false},
        {"0x10", TimeUnit::seconds, NAN, false},
        {"inf", TimeUnit::seconds, NAN, false},
        {"", TimeUnit::seconds, NAN, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const auto t = standin::readTime(row.text, row.unit, false);
        // NaN never equals itself, so the marker needs isnan. Such rows must give no value at all,
        // and continue keeps them from the checks that read one.
        if (std::isnan(row.seconds)) {
            EXPECT_FALSE(t.has_value());
            continue;
        }
        ASSERT_TRUE(t.has_value());
        // Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so 1e-6 is close to the finest
        // limit that makes sense here.
        EXPECT_NEAR(t->seconds, row.seconds, 1e-6);
        EXPECT_EQ(t->absolute, row.absolute);
    }
}

} // namespace
