#include "standin/files/frame_pattern.h"

#include <cstdio>

namespace standin {

namespace {

// Undoes "%%" in a piece of the name that holds no number.
std::string literal(const std::string &piece)
{
    std::string out;
    for (size_t i = 0; i < piece.size(); ++i) {
        out += piece[i];
        if (piece[i] == '%' && i + 1 < piece.size() && piece[i + 1] == '%')
            ++i;
    }
    return out;
}

} // namespace

FramePattern::FramePattern(std::string text) : text_(std::move(text))
{
    const std::string &t = text_;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%')
            continue;
        if (i + 1 < t.size() && t[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        int width = 0;
        bool zero = j < t.size() && t[j] == '0';
        while (j < t.size() && t[j] >= '0' && t[j] <= '9' && width < 100)
            width = width * 10 + (t[j++] - '0');
        if (j < t.size() && t[j] == 'd' && (zero || width == 0)) {
            before_ = literal(t.substr(0, i));
            after_ = literal(t.substr(j + 1));
            width_ = width;
            return;
        }
    }
    size_t hash = t.find('#');
    if (hash != std::string::npos) {
        size_t end = t.find_first_not_of('#', hash);
        if (end == std::string::npos)
            end = t.size();
        before_ = literal(t.substr(0, hash));
        after_ = literal(t.substr(end));
        width_ = static_cast<int>(end - hash);
        return;
    }
    before_ = literal(t);
}

std::string FramePattern::name(int32_t frame) const
{
    if (width_ < 0)
        return before_;
    char number[128];
    std::snprintf(number, sizeof number, "%0*d", width_, static_cast<int>(frame));
    return before_ + number + after_;
}

} // namespace standin
