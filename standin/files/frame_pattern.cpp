/*
 * Splits a file name once, in the constructor, into the text before the frame number, the text
 * after it and a width; the naming and matching methods work from these. name() builds the file
 * name of a frame. frameOfFileName() goes the other way: it cuts off the fixed text, reads the
 * digits, and accepts them only if name() gives the same file name back.
 */
#include "standin/files/frame_pattern.h"

#include <cstdio>

#include "standin/core/typed_text.h"

namespace standin {

namespace {

// Undoes "%%" in a piece of the name that holds no number.
std::string literal(const std::string &piece)
{
    std::string out;
    for (size_t i = 0; i < piece.size(); ++i) {
        out += piece[i];
        // Steps over the second sign of a pair, so "%%%%" gives "%%"; a lone '%' stays.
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
        // Stops once the width has three digits, so it is at most 999 and cannot overflow. In
        // "%01000d" this leaves j on a digit, and the piece is not taken for a number.
        while (j < t.size() && t[j] >= '0' && t[j] <= '9' && width < 100)
            width = width * 10 + (t[j++] - '0');
        // A width counts only with a leading zero: "%04d" is a number, "%4d" stays plain text.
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
    // Any width: the digits never run past the buffer (and never alias).
    std::string number(static_cast<size_t>(width_) + 16, '\0');
    // The 16 spare characters hold the longest 32-bit number, 11 with its sign, and the final
    // zero, even when the width is 0.
    const int length = std::snprintf(number.data(), number.size(), "%0*d", width_,
                                     static_cast<int>(frame));
    number.resize(static_cast<size_t>(length));
    return before_ + number + after_;
}

bool FramePattern::numberInFileName() const
{
    return isSequence() && after_.find('/') == std::string::npos;
}

std::optional<int32_t> FramePattern::frameOfFileName(const std::string &fileName) const
{
    if (!numberInFileName())
        return std::nullopt;
    const size_t slash = before_.rfind('/');
    const std::string lead = slash == std::string::npos ? before_ : before_.substr(slash + 1);
    // The 1 stands for at least one digit, and keeps the lead and the tail from overlapping in a
    // short name.
    if (fileName.size() < lead.size() + after_.size() + 1 || fileName.compare(0, lead.size(), lead) != 0 ||
        fileName.compare(fileName.size() - after_.size(), after_.size(), after_) != 0)
        return std::nullopt;
    const std::string digits =
        fileName.substr(lead.size(), fileName.size() - lead.size() - after_.size());
    if (digits.size() > 120)
        return std::nullopt;
    const std::optional<int32_t> number = readInteger(digits);
    if (!number)
        return std::nullopt;
    const int32_t frame = *number;
    // "f_5.png" is not frame 5 of "f_%04d.png"; the padding must match too.
    const std::string full = name(frame);
    // Only the end is compared, since name() may put folders in front that fileName does not have.
    if (full.size() < fileName.size() || full.compare(full.size() - fileName.size(), fileName.size(), fileName) != 0)
        return std::nullopt;
    return frame;
}

} // namespace standin
