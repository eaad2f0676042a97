// CSV and TSV telemetry with a header line: quoted fields (with "" for a
// quote and line breaks inside), CRLF or LF line ends, a UTF-8 byte-order
// mark, ',', ';' or tab between fields, and decimal commas on request.
//
// We read it ourselves rather than through libcsv, which reports no place
// for a field: every mistake here names its line and column.
#ifndef STANDIN_TELEMETRY_CSV_READER_H
#define STANDIN_TELEMETRY_CSV_READER_H

#include <string>
#include <string_view>
#include <vector>

#include "standin/telemetry/telemetry_table.h"
#include "standin/telemetry/time_text.h"

namespace standin {

struct CsvOptions {
    char separator = 0;        // 0: tab for .tsv, else the header's most common of , ; tab
    bool decimalComma = false; // "12,5" is twelve and a half
    std::string timeColumn;    // empty: the first column named like a time
    TimeUnit timeUnit = TimeUnit::automatic;
    std::string idColumn; // one table per value of this column, when given
};

// One table, or one per id value in order of first appearance. HostError
// "file:line:column: what" for a mistake.
std::vector<TelemetryTable> readCsvText(std::string_view text, const std::string &file,
                                        const CsvOptions &options);

} // namespace standin

#endif
