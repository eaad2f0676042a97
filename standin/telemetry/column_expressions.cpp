/*
 * Evaluates a mapping's expression once for each row of a telemetry table, using muparser, and
 * tells whether an expression needs a table at all. define() gives the parser the constants and
 * one double per usable column; evaluateOverRows() then copies each row's numbers into the doubles
 * the expression uses and evaluates it. muparser keeps the addresses of those doubles, so their
 * storage must not move before the last row. Parser errors and bad cells in used columns become
 * HostErrors that name a place in a file.
 */
#include "standin/telemetry/column_expressions.h"

#include <muParser.h>

#include <algorithm>
#include <cctype>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/core/suggest.h"

namespace standin {

namespace {

// Names muparser takes for variables: letters, digits and _ (columns
// like "alt (m)" are reached through a [computed] name of their own).
bool usableName(const std::string &name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

TextPlace within(TextPlace start, int position)
{
    // Moves along the same line: a start at column 10 and position 4 give column 14. A negative
    // position counts as the start.
    return {start.line, start.column + static_cast<uint32_t>(position > 0 ? position : 0)};
}

// The name muparser could not read at a position: the run of name
// characters there.
std::string nameAt(const std::string &text, int position)
{
    // The position is clamped into the text first. In "alt*spd" position 4 gives "spd"; at an
    // operator or at the end the result is empty.
    const size_t from = std::min(text.size(), static_cast<size_t>(std::max(position, 0)));
    size_t end = from;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    return text.substr(from, end - from);
}

// Each column a variable whose value is the current row's, written into
// slots row by row: muparser's bulk mode runs on OpenMP threads that spin,
// which costs more than it gains on a single pass.
struct Slots {
    std::vector<double> values;
    std::vector<const TelemetryColumn *> columns;
};

void define(mu::Parser &parser, const TelemetryTable &table,
            const std::vector<std::pair<std::string, double>> &constants, Slots &slots)
{
    for (const auto &[name, value] : constants)
        parser.DefineConst(name, value);
    // Sized in full before the first DefineVar(), which stores the address of a slot: growing the
    // vector later would leave the parser with dangling pointers.
    slots.values.assign(table.columns.size(), 0);
    for (size_t k = 0; k < table.columns.size(); ++k) {
        const TelemetryColumn &column = table.columns[k];
        if (usableName(column.name)) {
            parser.DefineVar(column.name, &slots.values[k]);
            slots.columns.push_back(&column);
        } else {
            // Holds the place, so that an index into values means the same column in columns.
            slots.columns.push_back(nullptr);
        }
    }
}

[[noreturn]] void unknownColumn(const MappedExpression &e, const std::string &name, int position,
                                const TelemetryTable &table, const std::string &mappingFile)
{
    const std::string near = didYouMean(name, table.names());
    throw HostError(placed(mappingFile, within(e.place, position),
                           "no column " + quote(name) + " in " + table.file +
                               (table.vehicle.empty() ? "" : " (vehicle " + quote(table.vehicle) + ")") +
                               (near.empty() ? "" : " (" + near + ")")));
}

// Where a name stands in an expression as a whole word (0 if nowhere).
int positionOf(const std::string &text, const std::string &name)
{
    const auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // In "salt+alt" the name "alt" is first found at 1, where the s before it rules it out, and
    // then at 5, which is returned.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        if ((at == 0 || !nameChar(text[at - 1])) &&
            (at + name.size() == text.size() || !nameChar(text[at + name.size()])))
            return static_cast<int>(at);
    return 0;
}

[[noreturn]] void expressionError(const MappedExpression &e, const mu::Parser::exception_type &error,
                                  const TelemetryTable *table, const std::string &mappingFile)
{
    // Where no name starts at the position, the error keeps muparser's own message, next to the
    // whole expression.
    const int position = error.GetPos();
    const std::string token = nameAt(e.text, position);
    const bool unknownName = !token.empty() && !std::isdigit(static_cast<unsigned char>(token[0])) &&
                             (error.GetCode() == mu::ecUNASSIGNABLE_TOKEN ||
                              error.GetCode() == mu::ecUNEXPECTED_VAR);
    if (unknownName && table)
        unknownColumn(e, token, position, *table, mappingFile);
    throw HostError(placed(mappingFile, within(e.place, position),
                           quote(e.text) + ": " + error.GetMsg()));
}

} // namespace

std::vector<double> evaluateOverRows(const MappedExpression &expression, const TelemetryTable &table,
                                     const std::vector<std::pair<std::string, double>> &constants,
                                     const std::string &mappingFile)
{
    mu::Parser parser;
    Slots slots;
    std::vector<double> out(table.rows());
    try {
        define(parser, table, constants, slots);
        parser.SetExpr(expression.text);
        std::vector<std::pair<double *, const std::vector<double> *>> used;
        for (const auto &[name, variable] : parser.GetUsedVar()) {
            // muparser lists the names it does not know too, with no variable
            if (!variable)
                unknownColumn(expression, name, positionOf(expression.text, name), table, mappingFile);
            // variable points into slots.values, so the distance from its start is the column's
            // index. The entry is never null here, since only columns with a usable name were
            // defined.
            const TelemetryColumn *column = slots.columns[static_cast<size_t>(variable - slots.values.data())];
            // A bad cell matters only in a column the expression uses; in others it goes unnoticed
            // here.
            if (column->badPlace)
                throw HostError(placed(table.file, *column->badPlace,
                                       quote(column->badText) + " is not a number (column " +
                                           quote(name) + ", which " + mappingFile + ":" +
                                           std::to_string(expression.place.line) + " uses)"));
            used.emplace_back(variable, &column->values);
        }
        // Only the slots change from row to row, not the expression, so muparser parses it once
        // and reuses the result.
        for (size_t r = 0; r < out.size(); ++r) {
            for (const auto &[slot, values] : used)
                *slot = (*values)[r];
            out[r] = parser.Eval();
        }
        // muparser accepts a list such as "alt, spd" and Eval() returns its last value alone, so
        // this refuses the list instead of silently dropping the others.
        if (parser.GetNumResults() != 1)
            throw HostError(placed(mappingFile, expression.place,
                                   quote(expression.text) + " gives several values; a channel takes one"));
    } catch (const mu::Parser::exception_type &error) {
        expressionError(expression, error, &table, mappingFile);
    }
    return out;
}

bool isConstantExpression(const MappedExpression &expression,
                          const std::vector<std::pair<std::string, double>> &constants)
{
    mu::Parser parser;
    try {
        for (const auto &[name, value] : constants)
            parser.DefineConst(name, value);
        // Only the constants are defined, so an expression that evaluates needs no column: with a
        // constant g, "2*g" gives true and "alt*g" false.
        parser.SetExpr(expression.text);
        parser.Eval();
        return true;
    } catch (const mu::Parser::exception_type &) {
        return false; // it names a column (or is wrong, which the table's evaluation says)
    }
}

} // namespace standin
