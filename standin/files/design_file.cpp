/*
 * Reads and writes a settings block as a file, and tells such a block from other files by its
 * bytes. notADesign tests the bytes against the shape of a design first; kindOf puts a name to
 * them only once that fails, and notADesignMessage adds the path. readDesignFile does not run this
 * test, so a caller that wants it passes on the bytes it got.
 */
#include "standin/files/design_file.h"

#include "standin/files/atomic_file.h"

namespace standin {

std::string readDesignFile(const std::filesystem::path &path)
{
    // A design is one 4096-byte block; anything far bigger is some other file.
    return readWholeFile(path, "design", size_t{1} << 20);
}

namespace {

constexpr size_t kDesignBytes = 4096;

bool startsWith(std::string_view bytes, std::string_view magic)
{
    // substr stops at the end of the bytes, so input shorter than the signature compares unequal.
    return bytes.substr(0, magic.size()) == magic;
}

bool printable(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

std::string kindOf(std::string_view bytes)
{
    using namespace std::string_view_literals;
    // The sv literals carry their length, which the TIFF signatures need: as plain C strings they
    // would end at their zero byte.
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv))
        return "a PNG image";
    if (startsWith(bytes, "\xFF\xD8\xFF"sv))
        return "a JPEG image";
    if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv))
        return "a TIFF image";
    if (startsWith(bytes, "\x76\x2F\x31\x01"sv))
        return "an OpenEXR image";
    // The literal is in two parts because the E would otherwise be read as a third hex digit of
    // the escape.
    if (startsWith(bytes, "\x7F" "ELF"sv))
        return "a program or library";
    // Text, UTF-8 included: no control bytes but blanks.
    bool text = true;
    for (unsigned char c : bytes)
        if (c < 0x80 && !printable(c))
            text = false;
    if (!text)
        return "binary data";
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (bytes[first] == '{' || bytes[first] == '['))
        return "JSON text";
    return "text";
}

} // namespace

std::optional<std::string> notADesign(std::string_view bytes)
{
    if (bytes.empty())
        return std::nullopt;
    if (bytes.size() == kDesignBytes) {
        // Without a zero byte, find gives npos and the whole block is tested.
        const std::string_view text = bytes.substr(0, bytes.find('\0'));
        bool allPrintable = true;
        for (unsigned char c : text)
            allPrintable = allPrintable && printable(c);
        if (allPrintable)
            return std::nullopt;
    }
    return kindOf(bytes) + " of " + std::to_string(bytes.size()) +
           (bytes.size() == 1 ? " byte" : " bytes");
}

std::optional<std::string> notADesignMessage(const std::filesystem::path &path,
                                             std::string_view bytes)
{
    if (auto kind = notADesign(bytes))
        return path.string() + " is not a design: it looks like " + *kind;
    return std::nullopt;
}

void writeDesignFile(const std::filesystem::path &path, std::string_view block)
{
    writeFileAtomically(path, block);
}

} // namespace standin
