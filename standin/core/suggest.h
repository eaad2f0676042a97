// "Did you mean ...": the known names nearest a misspelled one, by edit
// distance (insertions, deletions, substitutions and swaps of two
// neighbours each count 1; case is ignored). A name is near when at most a
// quarter of its letters, and at least one, would have to change.
#ifndef STANDIN_CORE_SUGGEST_H
#define STANDIN_CORE_SUGGEST_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

std::size_t editDistance(std::string_view a, std::string_view b);

// The nearest known names (all at the same, smallest distance, at most
// four, in the order given); none when nothing is near or typed is known.
std::vector<std::string> nearestNames(std::string_view typed,
                                      const std::vector<std::string> &known);

// `did you mean "a"?` or `did you mean "a" or "b"?`; empty when nothing is
// near.
std::string didYouMean(std::string_view typed, const std::vector<std::string> &known);

} // namespace standin

#endif
