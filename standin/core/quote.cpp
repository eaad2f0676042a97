/*
 * Copies the text in one pass, so an empty text gives just two quotes.
 */
#include "standin/core/quote.h"

namespace standin {

std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace standin
