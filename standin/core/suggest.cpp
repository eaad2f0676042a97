/*
 * Compares a typed word with the known names and turns the closest ones into a question for the
 * user. didYouMean only words the result; nearestNames finds the candidates in one pass over the
 * list, measuring with editDistance. Nothing is kept between calls.
 */
#include "standin/core/suggest.h"

#include <algorithm>
#include <cctype>

#include "standin/core/quote.h"

namespace standin {

namespace {

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

} // namespace

std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Optimal string alignment: three rows of the Levenshtein table are
    // enough to count a swap of neighbours as one edit.
    const std::size_t n = b.size();
    std::vector<std::size_t> before(n + 1), previous(n + 1), row(n + 1);
    for (std::size_t j = 0; j <= n; ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const bool same = folded(a[i - 1]) == folded(b[j - 1]);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // A swap: for "ab" against "ba" this gives before[0] + 1 = 1, where the plain steps
            // give 2.
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
                folded(a[i - 2]) == folded(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // The rows rotate without copying. The finished row ends up in previous, which also holds
        // the right answer, n, when a is empty and the loop never runs.
        before.swap(previous);
        previous.swap(row);
    }
    return previous[n];
}

std::vector<std::string> nearestNames(std::string_view typed, const std::vector<std::string> &known)
{
    const std::size_t limit = std::max<std::size_t>(1, typed.size() / 4);
    std::size_t best = limit + 1;
    std::vector<std::string> nearest;
    for (const std::string &name : known) {
        // This match is exact while the distance ignores case, so "Foo" typed for "foo" is still
        // answered with a suggestion.
        if (name == typed)
            return {};
        const std::size_t d = editDistance(typed, name);
        if (d < best) {
            best = d;
            nearest.clear();
        }
        if (d == best && nearest.size() < 4 &&
            std::find(nearest.begin(), nearest.end(), name) == nearest.end())
            nearest.push_back(name);
    }
    return nearest;
}

std::string didYouMean(std::string_view typed, const std::vector<std::string> &known)
{
    const std::vector<std::string> nearest = nearestNames(typed, known);
    if (nearest.empty())
        return "";
    std::string text = "did you mean ";
    for (std::size_t k = 0; k < nearest.size(); ++k) {
        if (k > 0)
            text += k + 1 == nearest.size() ? " or " : ", ";
        text += quote(nearest[k]);
    }
    return text + "?";
}

} // namespace standin
