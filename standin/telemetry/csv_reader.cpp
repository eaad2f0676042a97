/*
 * Turns separated text into telemetry tables. The lexer hands out one row of fields at a time; the
 * first row gives the column names, from which the time and id columns are picked, and each later
 * row goes to the table of its id, or to a single table. Mistakes in layout or time stop the read,
 * while a cell that is not a number becomes NaN, so a text column is no error here. Within a table
 * the time and column vectors keep the same length.
 */
#include "standin/telemetry/csv_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/core/suggest.h"

namespace standin {

namespace {

// The text has its quotes and doubled quotes resolved. The place is where the field begins, which
// for a quoted field includes blanks before the quote.
struct Field {
    std::string text;
    TextPlace place;
};

// Rows of fields off the text, one call a row, keeping line and column.
class CsvLexer {
public:
    CsvLexer(std::string_view text, const std::string &file, char separator)
        : text_(text), file_(file), separator_(separator)
    {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            text_.remove_prefix(3);
    }

    // False at the end. Blank lines are skipped.
    bool next(std::vector<Field> &fields)
    {
        for (;;) {
            if (at_ >= text_.size())
                return false;
            if (text_[at_] == '\n' || text_[at_] == '\r') {
                endLine();
                continue;
            }
            break;
        }
        size_t count = 0;
        for (;;) {
            if (fields.size() <= count)
                fields.emplace_back();
            Field &field = fields[count++];
            field.text.clear();
            field.place = {line_, column()};
            readField(field);
            // A separator promises another field, even at the end of the text: "1,2," gives three
            // fields, the last one empty.
            if (at_ < text_.size() && text_[at_] == separator_) {
                ++at_;
                continue;
            }
            endLine();
            break;
        }
        fields.resize(count);
        return true;
    }

    TextPlace place() const { return {line_, column()}; }

private:
    // Counted in bytes from 1, so a letter of two UTF-8 bytes moves it by two.
    uint32_t column() const { return static_cast<uint32_t>(at_ - lineStart_ + 1); }

    void endLine()
    {
        if (at_ < text_.size() && text_[at_] == '\r')
            ++at_;
        if (at_ < text_.size() && text_[at_] == '\n')
            ++at_;
        ++line_;
        lineStart_ = at_;
    }

    void readField(Field &field)
    {
        // Blanks before an opening quote belong to no one.
        size_t first = at_;
        while (first < text_.size() && text_[first] == ' ')
            ++first;
        // An unquoted field is read from at_, not from first, so its leading blanks stay in the
        // text, and a quote later in it is an ordinary character.
        if (first >= text_.size() || text_[first] != '"') {
            const size_t end = text_.find_first_of(std::string{separator_, '\r', '\n'}, at_);
            const size_t stop = end == std::string_view::npos ? text_.size() : end;
            field.text.assign(text_.substr(at_, stop - at_));
            at_ = stop;
            return;
        }
        // Kept because a missing closing quote is noticed only at the end of the text, perhaps
        // many lines further down.
        const TextPlace opened{line_, static_cast<uint32_t>(first - lineStart_ + 1)};
        at_ = first + 1;
        for (;;) {
            if (at_ >= text_.size())
                throw HostError(placed(file_, opened, "this quoted field has no closing quote"));
            const char c = text_[at_];
            if (c == '"') {
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                    field.text += '"';
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            // Line breaks inside quotes belong to the field but must still move the line count, or
            // later places would be wrong.
            if (c == '\n') {
                field.text += c;
                ++at_;
                ++line_;
                lineStart_ = at_;
                continue;
            }
            field.text += c;
            ++at_;
        }
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
        if (at_ < text_.size() && text_[at_] != separator_ && text_[at_] != '\r' &&
            text_[at_] != '\n')
            throw HostError(placed(file_, place(),
                                   "text after a quoted field's closing quote (a quote inside "
                                   "a field is written \"\")"));
    }

    std::string_view text_;
    const std::string &file_;
    char separator_;
    size_t at_ = 0, lineStart_ = 0;
    uint32_t line_ = 1;
};

// The separator the header line uses most, outside quotes.
char guessSeparator(std::string_view text, const std::string &file)
{
    if (std::filesystem::path(file).extension() == ".tsv")
        return '\t';
    size_t comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    // A doubled quote flips the flag twice and so changes nothing.
    for (char c : text.substr(0, text.find('\n'))) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            comma += c == ',', semicolon += c == ';', tab += c == '\t';
    }
    // Tab has to beat both others; a tie of comma and semicolon, or none of the three, gives a
    // comma. For "time;speed;height" the counts are comma 0, semicolon 2 and tab 0, so the
    // semicolon is chosen.
    if (tab > comma && tab > semicolon)
        return '\t';
    return semicolon > comma ? ';' : ',';
}

std::string lowered(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The column named for the time, else the first whose name says time.
size_t timeColumnIndex(const std::vector<std::string> &names, const CsvOptions &options,
                       const std::string &file)
{
    if (!options.timeColumn.empty()) {
        auto found = std::find(names.begin(), names.end(), options.timeColumn);
        if (found == names.end()) {
            const std::string near = didYouMean(options.timeColumn, names);
            throw HostError(placed(file, {1, 0}, "no time column " + quote(options.timeColumn) +
                                                     (near.empty() ? "" : " (" + near + ")")));
        }
        return static_cast<size_t>(found - names.begin());
    }
    // Each likely name is tried over the whole header before the next one, so the header "t,Time"
    // gives index 1, Time, and not t.
    for (const char *likely : {"time", "t", "timestamp", "datetime", "date_time", "utc", "seconds",
                               "time_s", "time_ms", "time(s)", "time (s)", "time (ms)"})
        for (size_t k = 0; k < names.size(); ++k)
            if (lowered(names[k]) == likely)
                return k;
    for (size_t k = 0; k < names.size(); ++k)
        if (lowered(names[k]).find("time") != std::string::npos)
            return k;
    throw HostError(placed(file, {1, 0}, "no column is named like a time (time, t, timestamp): "
                                         "name it in the mapping's [source] time"));
}

const char *unitName(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::seconds: return "seconds";
    case TimeUnit::milliseconds: return "milliseconds";
    case TimeUnit::iso8601: return "an ISO 8601 date";
    case TimeUnit::unixSeconds: return "Unix seconds";
    case TimeUnit::unixMilliseconds: return "Unix milliseconds";
    default: return "seconds or an ISO 8601 date";
    }
}

} // namespace

std::vector<TelemetryTable> readCsvText(std::string_view text, const std::string &file,
                                        const CsvOptions &options)
{
    const char separator = options.separator ? options.separator : guessSeparator(text, file);
    CsvLexer lexer(text, file, separator);
    std::vector<Field> fields;
    if (!lexer.next(fields))
        throw HostError(file + ": no header line (a CSV of telemetry starts with its column names)");
    std::vector<std::string> names;
    for (Field &f : fields) {
        std::string name = f.text;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        name.erase(0, name.find_first_not_of(" \t"));
        // Names are compared after trimming, so "speed" and " speed " collide, and so do two
        // columns without a name.
        if (std::find(names.begin(), names.end(), name) != names.end())
            throw HostError(placed(file, f.place, "column " + quote(name) + " appears twice"));
        names.push_back(name);
    }
    const size_t timeAt = timeColumnIndex(names, options, file);
    std::optional<size_t> idAt;
    if (!options.idColumn.empty()) {
        auto found = std::find(names.begin(), names.end(), options.idColumn);
        if (found == names.end()) {
            const std::string near = didYouMean(options.idColumn, names);
            throw HostError(placed(file, {1, 0}, "no id column " + quote(options.idColumn) +
                                                     (near.empty() ? "" : " (" + near + ")")));
        }
        idAt = static_cast<size_t>(found - names.begin());
    }
    const TimeUnit unit = options.timeUnit == TimeUnit::automatic
                              ? unitOfColumnName(names[timeAt])
                              : options.timeUnit;

    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::vector<TelemetryTable> tables;
    std::map<std::string, size_t> tableOf;
    std::vector<TextPlace> lastPlace;
    // The index is taken before the table is added, so a fresh id maps to the slot about to be
    // filled. The returned reference holds only until the next new id, because tables may move its
    // elements when it grows.
    const auto tableFor = [&](const std::string &id) -> TelemetryTable & {
        auto [it, fresh] = tableOf.emplace(id, tables.size());
        if (fresh) {
            TelemetryTable &t = tables.emplace_back();
            t.file = file;
            t.vehicle = id;
            for (size_t k = 0; k < names.size(); ++k)
                if (k != timeAt && (!idAt || k != *idAt))
                    t.columns.push_back({names[k], {}, {}, {}});
            // With ids the rows of each table are not known in advance, and reserving every line
            // for each of 40 ids would ask for 40 times the file's rows.
            if (!idAt) {
                // a row a line: the columns grow once, not by doubling
                t.time.reserve(lines);
                for (TelemetryColumn &c : t.columns)
                    c.values.reserve(lines);
            }
            lastPlace.emplace_back();
        }
        return tables[it->second];
    };
    static const std::string none;
    while (lexer.next(fields)) {
        // A short or long row is refused rather than padded, since a lost separator would shift
        // values into the wrong columns.
        if (fields.size() != names.size())
            throw HostError(placed(file, fields.front().place,
                                   std::to_string(fields.size()) + " fields where the header has " +
                                       std::to_string(names.size())));
        TelemetryTable &table = tableFor(idAt ? fields[*idAt].text : none);
        const Field &timeField = fields[timeAt];
        const std::optional<ReadTime> t = readTime(timeField.text, unit, options.decimalComma);
        if (!t)
            throw HostError(placed(file, timeField.place,
                                   quote(timeField.text) + " is not a time (column " +
                                       quote(names[timeAt]) + ": " + unitName(unit) + ")"));
        // The time is settled before anything is appended, so a skipped row leaves no column
        // longer than another. Times end up strictly rising within a table: of 10.0, 10.0 and 10.2
        // the first and third are kept. Rows of different ids may interleave, as each is compared
        // only with its own table.
        if (table.time.empty()) {
            table.absolute = t->absolute;
        } else if (t->seconds < table.time.back()) {
            const TextPlace before = lastPlace[tableOf[table.vehicle]];
            throw HostError(placed(file, timeField.place,
                                   "time goes backwards: " + timeField.text +
                                       " comes before line " + std::to_string(before.line) +
                                       "'s (rows go in rising time order)"));
        } else if (t->seconds == table.time.back()) {
            continue; // a repeated time adds nothing to interpolate; the first stands
        }
        lastPlace[tableOf[table.vehicle]] = timeField.place;
        table.time.push_back(t->seconds);
        // c runs over the table's columns, which leave out time and id just as tableFor did. With
        // the header "id,time,speed" and id as the id column, field 2 goes to columns[0].
        size_t c = 0;
        for (size_t k = 0; k < fields.size(); ++k) {
            if (k == timeAt || (idAt && k == *idAt))
                continue;
            TelemetryColumn &column = table.columns[c++];
            const std::string &cell = fields[k].text;
            // A blank cell stays NaN without complaint; text that is not a number also gives NaN,
            // but the column's first such cell is noted for a message when the column is used. One
            // value is pushed in either case, to keep step with time.
            double value = std::numeric_limits<double>::quiet_NaN();
            if (cell.find_first_not_of(" \t") != std::string::npos) {
                if (auto n = readNumber(cell, options.decimalComma))
                    value = *n;
                else if (!column.badPlace) {
                    column.badPlace = fields[k].place;
                    column.badText = cell;
                }
            }
            column.values.push_back(value);
        }
    }
    if (tables.empty())
        throw HostError(placed(file, lexer.place(), "no rows after the header"));
    return tables;
}

} // namespace standin
