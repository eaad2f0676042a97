// How every host message quotes a name, a title or a typed text: in double
// quotes, with a quote or backslash inside escaped by a backslash, so that
// where a quoted text ends is never in doubt ("a \"b\" c").
#ifndef STANDIN_CORE_QUOTE_H
#define STANDIN_CORE_QUOTE_H

#include <string>
#include <string_view>

namespace standin {

std::string quote(std::string_view text);

} // namespace standin

#endif
