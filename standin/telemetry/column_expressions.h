// A mapping's expressions evaluated over a table, every row at once
// (muparser's bulk mode), each column a variable of its own name.
#ifndef STANDIN_TELEMETRY_COLUMN_EXPRESSIONS_H
#define STANDIN_TELEMETRY_COLUMN_EXPRESSIONS_H

#include <string>
#include <utility>
#include <vector>

#include "standin/telemetry/mapping_file.h"
#include "standin/telemetry/telemetry_table.h"

namespace standin {

// One value per row of the table; NaN where a column it uses has no value.
// HostError at the expression's place for a mistake in it or a column the
// table lacks (with the nearest name), and at the column's first bad value
// when it uses a column that is not all numbers.
std::vector<double> evaluateOverRows(const MappedExpression &expression, const TelemetryTable &table,
                                     const std::vector<std::pair<std::string, double>> &constants,
                                     const std::string &mappingFile);

// Whether the expression uses no column: the same at every row.
bool isConstantExpression(const MappedExpression &expression,
                          const std::vector<std::pair<std::string, double>> &constants);

} // namespace standin

#endif
