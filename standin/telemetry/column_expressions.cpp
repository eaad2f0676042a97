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
    return {start.line, start.column + static_cast<uint32_t>(position > 0 ? position : 0)};
}

// The name muparser could not read at a position: the run of name
// characters there.
std::string nameAt(const std::string &text, int position)
{
    const size_t from = std::min(text.size(), static_cast<size_t>(std::max(position, 0)));
    size_t end = from;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    return text.substr(from, end - from);
}

void define(mu::Parser &parser, const TelemetryTable &table,
            const std::vector<std::pair<std::string, double>> &constants)
{
    for (const auto &[name, value] : constants)
        parser.DefineConst(name, value);
    for (const TelemetryColumn &column : table.columns)
        if (usableName(column.name))
            parser.DefineVar(column.name, const_cast<double *>(column.values.data()));
}

[[noreturn]] void expressionError(const MappedExpression &e, const mu::Parser::exception_type &error,
                                  const TelemetryTable *table, const std::string &mappingFile)
{
    const int position = error.GetPos();
    const std::string token = nameAt(e.text, position);
    const bool unknownName = !token.empty() && !std::isdigit(static_cast<unsigned char>(token[0])) &&
                             (error.GetCode() == mu::ecUNASSIGNABLE_TOKEN ||
                              error.GetCode() == mu::ecUNEXPECTED_VAR);
    if (unknownName && table) {
        const std::string near = didYouMean(token, table->names());
        throw HostError(placed(mappingFile, within(e.place, position),
                               "no column " + quote(token) + " in " + table->file +
                                   (table->vehicle.empty() ? "" : " (vehicle " + quote(table->vehicle) + ")") +
                                   (near.empty() ? "" : " (" + near + ")")));
    }
    throw HostError(placed(mappingFile, within(e.place, position),
                           quote(e.text) + ": " + error.GetMsg()));
}

} // namespace

std::vector<double> evaluateOverRows(const MappedExpression &expression, const TelemetryTable &table,
                                     const std::vector<std::pair<std::string, double>> &constants,
                                     const std::string &mappingFile)
{
    mu::Parser parser;
    std::vector<double> out(table.rows());
    try {
        define(parser, table, constants);
        parser.SetExpr(expression.text);
        for (const auto &[name, variable] : parser.GetUsedVar()) {
            const TelemetryColumn *column = table.find(name);
            if (column && column->badPlace)
                throw HostError(placed(table.file, *column->badPlace,
                                       quote(column->badText) + " is not a number (column " +
                                           quote(name) + ", which " + mappingFile + ":" +
                                           std::to_string(expression.place.line) + " uses)"));
        }
        if (!out.empty())
            parser.Eval(out.data(), static_cast<int>(out.size()));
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
        parser.SetExpr(expression.text);
        parser.Eval();
        return true;
    } catch (const mu::Parser::exception_type &) {
        return false; // it names a column (or is wrong, which the table's evaluation says)
    }
}

} // namespace standin
