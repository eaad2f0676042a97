/*
 * Turns scene JSON into a SceneDocument and back into text, with messages that point to the line
 * at fault. SceneReader checks the raw text, lets the JSON library build the value, then runs the
 * text through MarkingIterator into LineSax to learn where the values stand. The walk over the
 * fields comes after that, because fail() looks up lines by JSON pointer. Writing starts from the
 * JSON kept in the document, puts the given blocks in place of its filters, and lays the result
 * out for people if the size allows.
 */
#include "standin/files/scene_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>

#include "standin/files/atomic_file.h"
#include "standin/files/design_file.h"
#include "standin/core/host_error.h"
#include "standin/core/memory_budget.h"
#include "standin/core/quote.h"
#include "standin/core/suggest.h"

namespace standin {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// ---- Lines of JSON values ---------------------------------------------------
//
// nlohmann reports no positions for values, so a second, SAX pass reads the
// text through an iterator that notes how far the lexer has read. At each
// event the lexer has read exactly to the end of the token, except after a
// number, where it has read one character more.

struct ReadMark {
    // One past the last character read. SceneReader owns the mark; the iterators write it and
    // LineSax reads it.
    const char *reached = nullptr;
};

// The mark is reached through a pointer because the parser works on its own copies of the
// iterator: a position kept inside one would be out of the caller's sight.
class MarkingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    MarkingIterator(const char *p, ReadMark *mark) : p_(p), mark_(mark) {}
    reference operator*() const { return *p_; }
    MarkingIterator &operator++()
    {
        mark_->reached = ++p_;
        return *this;
    }
    MarkingIterator operator++(int)
    {
        MarkingIterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const MarkingIterator &a, const MarkingIterator &b)
    {
        return a.p_ == b.p_;
    }

private:
    const char *p_;
    ReadMark *mark_;
};

// "unknown field "postion" (did you mean "position"?)", or with the list of
// what the object takes when no name is near.
std::string unknownField(const std::string &key, const std::vector<std::string> &known,
                         const char *list)
{
    const std::string suggestion = didYouMean(key, known);
    return "unknown field " + quote(key) + " (" + (suggestion.empty() ? list : suggestion) + ")";
}

// Escapes a key as JSON pointers require: "a/b" becomes "a~1b". A bare '/' would look like one
// more level to lineOf, which shortens a pointer at its last slash.
std::string escapePointerToken(const std::string &key)
{
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Follows the parser's events and notes the line of each value under its JSON pointer, along with
// the first repeated key. levels_ mirrors the objects and arrays now open, so pointer() can name
// the current place. The text and the mark must outlive this object.
class LineSax : public nlohmann::json_sax<Json> {
public:
    LineSax(std::string_view text, const ReadMark *mark) : text_(text), mark_(mark)
    {
        // Holds where the second and later lines begin; the first has no entry, which is why
        // lineAt adds 1.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                lineStarts_.push_back(i + 1);
    }

    int lineAt(size_t offset) const
    {
        auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
        return static_cast<int>(after - lineStarts_.begin()) + 1;
    }

    std::map<std::string, int> lines;
    std::size_t errorEnd = 0;      // characters read when the text was found wrong
    std::string duplicateKey;     // pointer of the first repeated key, if any
    std::string duplicateKeyName; // and the key itself
    int duplicateLine = 0;

    bool null() override { return value(0); }
    bool boolean(bool) override { return value(0); }
    bool number_integer(number_integer_t) override { return value(1); }
    bool number_unsigned(number_unsigned_t) override { return value(1); }
    bool number_float(number_float_t, const string_t &) override { return value(1); }
    bool string(string_t &) override { return value(0); }
    bool binary(binary_t &) override { return value(0); }
    bool start_object(std::size_t) override
    {
        // Must come before the new level is pushed: the object's own pointer is its place in the
        // parent, and a parent array has to count it.
        value(0);
        levels_.push_back({false, 0, {}, {}});
        return true;
    }
    bool key(string_t &k) override
    {
        // The key event comes before its value, so the key stored here is what pointer() uses for
        // the value that follows.
        Level &level = levels_.back();
        level.key = escapePointerToken(k);
        // Repeats have to be caught in this pass, since the parsed object holds a name only once.
        // The set keeps the key unescaped. A key's pointer starts with '/', so it is never empty
        // and duplicateKey can serve as the flag for the first find.
        if (!level.keys.insert(k).second && duplicateKey.empty()) {
            duplicateKey = pointer();
            duplicateKeyName = k;
            // The mark is just past the key's closing quote; one less is still on the key's line.
            duplicateLine = lineAt(static_cast<size_t>(mark_->reached - text_.data()) - 1);
        }
        return true;
    }
    bool end_object() override
    {
        levels_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        value(0);
        levels_.push_back({true, 0, {}, {}});
        return true;
    }
    bool end_array() override
    {
        levels_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        // Returning false ends the pass. markLines ignores the result; the position kept here is
        // what parse() uses for its message.
        errorEnd = position;
        return false;
    }

private:
    // One open object or array. Arrays use count, objects use keys and key.
    struct Level {
        bool array;
        size_t count;
        std::set<std::string> keys;
        std::string key;
    };

    // For an array level, count is the number of elements begun: the
    // current one is count - 1.
    std::string pointer() const
    {
        std::string p;
        for (const Level &level : levels_)
            p += "/" + (level.array ? std::to_string(level.count - 1) : level.key);
        return p;
    }

    // lookahead: characters read past the end of the token
    bool value(size_t lookahead)
    {
        // Counts the element before pointer() is asked for: the first one has count 1 and so index
        // 0. In the other order count - 1 would wrap around.
        if (!levels_.empty() && levels_.back().array)
            ++levels_.back().count;
        // Aims at the last character of the token. In "[12, 5]" the mark is at 4 after the 12,
        // with the comma read as lookahead, so the offset is 4 - 1 - 1 = 2, the digit 2. Where
        // nothing would be left to subtract from, offset 0 is used.
        size_t end = static_cast<size_t>(mark_->reached - text_.data());
        lines.emplace(pointer(), lineAt(end > lookahead ? end - lookahead - 1 : 0));
        return true;
    }

    std::string_view text_;
    const ReadMark *mark_;
    std::vector<size_t> lineStarts_;
    std::vector<Level> levels_;
};

// ---- Schema -------------------------------------------------------------------

// A scene nests four deep (the object, items, an item, a channel, a key):
// this leaves room for any mistake worth a message of its own.
constexpr size_t kMostNesting = 64;

// Reads one text, once: read() moves the parsed JSON out into the document. The text is only
// viewed, so it must stay alive until read() returns.
class SceneReader {
public:
    // sax_ keeps the address of mark_, so a reader must not be copied or moved.
    SceneReader(std::string_view text, std::string name, fs::path baseDir)
        : text_(text), name_(std::move(name)), baseDir_(std::move(baseDir)), sax_(text, &mark_)
    {
    }

    SceneDocument read()
    {
        // Has to come first: fail() needs the table of lines this fills.
        parse();
        SceneDocument doc;
        // The JSON is kept whole in the document so that sceneText can write it back; root refers
        // to that copy.
        const Json &root = doc.json = std::move(json_);
        if (!root.is_object())
            fail("", "a scene file holds one JSON object");
        for (const auto &[key, value] : root.items())
            if (key != "fps" && key != "keys" && key != "items" && key != "filters")
                fail("/" + escapePointerToken(key),
                     unknownField(key, {"fps", "keys", "items", "filters"},
                                  "fps, keys, items or filters"));
        // Read before the items, which fall back on this unit when they have no "keys" of their
        // own.
        if (root.contains("keys"))
            fileKeysInSeconds_ = readKeysUnit(root["keys"], "/keys", "");
        if (root.contains("fps")) {
            const Json &fps = root["fps"];
            // is_number goes first because get<double> on a string would throw the library's own
            // exception, without a line.
            if (!fps.is_number() || !(fps.get<double>() > 0) || !std::isfinite(fps.get<double>()))
                fail("/fps", "fps must be a number above 0");
            doc.scene.fps = fps.get<double>();
            doc.fpsGiven = true;
        }
        if (root.contains("items"))
            readItems(root["items"], doc.scene);
        if (root.contains("filters"))
            readFilters(root["filters"], doc.filterBlocks);
        return doc;
    }

private:
    void parse()
    {
        // Relies on the line starts LineSax gathered when it was built, so its messages have lines
        // before markLines has run.
        checkShape();
        try {
            json_ = Json::parse(text_.begin(), text_.end());
        } catch (const Json::parse_error &e) {
            // The library counts the characters read, so the one at fault is one less as an
            // offset; 0 means it gave no position.
            size_t at = e.byte > 0 ? e.byte - 1 : 0;
            std::string what = e.what();
            // Drops the library's prefix with its own line and column, up to the first ": " after
            // it, as the line is given in front here. If the wording is not found, the message
            // stays whole.
            size_t from = what.find("parse error at line");
            if (from != std::string::npos && (from = what.find(": ", from)) != std::string::npos)
                what = what.substr(from + 2);
            throw HostError(name_ + ":" + std::to_string(sax_.lineAt(at)) + ": " + what);
        } catch (const Json::exception &e) {
            // A well-formed number beyond the double range: the error carries
            // no position, the second pass finds it.
            markLines();
            std::string what = e.what();
            // Cuts the bracketed name of the exception. Without a ']' find gives npos, and npos +
            // 1 is 0, so the whole message stays.
            what = what.substr(what.find(']') + 1);
            size_t from = what.find_first_not_of(' ');
            throw HostError(name_ + ":" +
                            std::to_string(sax_.lineAt(sax_.errorEnd > 0 ? sax_.errorEnd - 1 : 0)) +
                            ": " + what.substr(from == std::string::npos ? 0 : from));
        }
        // From here on the text is known to parse, so this pass fills in the lines of all its
        // values.
        markLines();
        if (!sax_.duplicateKey.empty())
            throw HostError(name_ + ":" + std::to_string(sax_.duplicateLine) + ": field " +
                            quote(sax_.duplicateKeyName) + " appears twice");
    }

    // Before the JSON library sees the text: a zero byte, and nesting deeper
    // than a scene has (which would cost memory and time out of proportion
    // to the file), in one pass.
    void checkShape() const
    {
        const size_t zero = text_.find('\0');
        if (zero != std::string_view::npos)
            throw HostError(name_ + ":" + std::to_string(sax_.lineAt(zero)) +
                            ": a zero byte (a scene file is text)");
        size_t depth = 0;
        bool inString = false;
        for (size_t i = 0; i < text_.size(); ++i) {
            const char c = text_[i];
            if (inString) {
                // Skips the escaped character, so that an escaped quote does not end the string.
                // Brackets inside strings do not count as nesting.
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                // Counts before comparing: the 64th level passes and the 65th is refused.
                if (++depth > kMostNesting)
                    throw HostError(name_ + ":" + std::to_string(sax_.lineAt(i)) +
                                    ": lists and objects nested more than " +
                                    std::to_string(kMostNesting) + " deep");
            } else if ((c == ']' || c == '}') && depth > 0) {
                // A closing bracket too many leaves the depth at 0, where it would otherwise wrap,
                // and is left for the parser to report.
                --depth;
            }
        }
    }

    void markLines()
    {
        MarkingIterator first(text_.data(), &mark_), last(text_.data() + text_.size(), &mark_);
        // Set before the first character is read, because LineSax measures its offsets from the
        // start of the text.
        mark_.reached = text_.data();
        Json::sax_parse(first, last, &sax_);
    }

    int lineOf(std::string pointer) const
    {
        // Climbs from the pointer to the nearest parent with a known line: "/items/2/id" falls
        // back on "/items/2", then "/items", then the root. A pointer that is not empty must
        // contain a '/', or erase would throw.
        for (;;) {
            auto found = sax_.lines.find(pointer);
            if (found != sax_.lines.end())
                return found->second;
            if (pointer.empty())
                return 1;
            pointer.erase(pointer.rfind('/'));
        }
    }

    [[noreturn]] void fail(const std::string &pointer, const std::string &what) const
    {
        throw HostError(name_ + ":" + std::to_string(lineOf(pointer)) + ": " + what);
    }

    // Numbers items from 1 for people, so index 1 is "item 2". It is called before the item has
    // been checked, hence the tests before the name is used.
    static std::string itemLabel(const Json &item, size_t index)
    {
        std::string label = "item " + std::to_string(index + 1);
        if (item.is_object() && item.contains("name") && item["name"].is_string())
            label += " (" + quote(item["name"].get<std::string>()) + ")";
        return label;
    }

    void readItems(const Json &items, Scene &scene)
    {
        if (!items.is_array())
            fail("/items", "items must be a list of items");
        // Maps an id to the index of the item that has it, so that a message about a repeat can
        // name both items.
        std::map<ItemId, size_t> seen;
        for (size_t i = 0; i < items.size(); ++i) {
            const Json &item = items[i];
            const std::string at = "/items/" + std::to_string(i);
            const std::string label = itemLabel(item, i);
            if (!item.is_object())
                fail(at, label + ": an item is an object with an id and a type");
            for (const auto &[key, value] : item.items())
                if (key != "id" && key != "type" && key != "name" && key != "keys" &&
                    key != "position" && key != "rotation" && key != "scale")
                    fail(at + "/" + escapePointerToken(key),
                         label + ": " +
                             unknownField(key,
                                          {"id", "type", "name", "keys", "position", "rotation",
                                           "scale"},
                                          "id, type, name, keys, position, rotation or scale"));
            SceneItem out;
            // An item's own unit wins over the file's, also when it says "frames" in a file of
            // seconds.
            out.keysInSeconds = item.contains("keys")
                                    ? readKeysUnit(item["keys"], at + "/keys", label + ": ")
                                    : fileKeysInSeconds_;
            if (!item.contains("id"))
                fail(at, label + ": no id");
            const Json &id = item["id"];
            // An unsigned value is compared as unsigned first, since one beyond the int64_t range
            // would change its value in the conversion: 18446744073709551615 would become -1 and
            // pass. A number such as 1.0 is not an integer to the library and is refused.
            if (!id.is_number_integer() || id.get<int64_t>() == 0 ||
                (id.is_number_unsigned() && id.get<uint64_t>() > INT32_MAX) ||
                id.get<int64_t>() < INT32_MIN || id.get<int64_t>() > INT32_MAX)
                fail(at + "/id", label + ": the id must be a nonzero 32-bit integer");
            out.id = static_cast<ItemId>(id.get<int64_t>());
            // emplace leaves an existing entry alone, so on a repeat previous is the earlier item.
            auto [previous, fresh] = seen.emplace(out.id, i);
            if (!fresh)
                fail(at + "/id", label + ": id " + std::to_string(out.id) + " is already " +
                                     itemLabel(items[previous->second], previous->second) +
                                     "'s");
            if (!item.contains("type"))
                fail(at, label + ": no type");
            const Json &type = item["type"];
            // Anything but a string is dumped as JSON for the message; a dump is never one of the
            // bare words compared below.
            std::string typeName = type.is_string() ? type.get<std::string>() : type.dump();
            if (typeName == "object")
                out.type = ItemType::Object;
            else if (typeName == "light")
                out.type = ItemType::Light;
            else if (typeName == "camera")
                out.type = ItemType::Camera;
            else
                fail(at + "/type", label + ": unknown type " +
                                       (type.is_string() ? quote(typeName) : typeName) +
                                       " (object, light or camera)");
            if (item.contains("name")) {
                if (!item["name"].is_string())
                    fail(at + "/name", label + ": the name must be a string");
                out.name = item["name"].get<std::string>();
            }
            const char *unit = out.keysInSeconds ? "time" : "frame";
            out.position = readChannel(item, at, label, "position", unit);
            out.rotation = readChannel(item, at, label, "rotation", unit);
            out.scale = readChannel(item, at, label, "scale", unit);
            scene.items.push_back(std::move(out));
        }
    }

    // "keys": "frames" (the default) or "seconds"; true for seconds.
    bool readKeysUnit(const Json &keys, const std::string &at, const std::string &label) const
    {
        // JSON of another type compares unequal to a string, so a number or a list ends up in the
        // message below as well.
        if (keys == "frames")
            return false;
        if (keys == "seconds")
            return true;
        fail(at, label + "keys must be \"frames\" or \"seconds\", not " + keys.dump());
    }

    // unit: what a key's first number is, "frame" or "time".
    Channel readChannel(const Json &item, const std::string &at, const std::string &label,
                        const char *name, const std::string &unit) const
    {
        Channel channel;
        // A channel that is not given stays empty, which sets it apart from a constant one with
        // its single key.
        if (!item.contains(name))
            return channel;
        const Json &value = item[name];
        const std::string here = at + "/" + name;
        const std::string form = std::string(name) + " must be [x, y, z] or keys [[" + unit +
                                 ", x, y, z], ...]";
        if (!value.is_array() || value.empty())
            fail(here, label + ": " + form);
        // The first element decides the form: [1, 2, 3] is a constant, [[0, 1, 2, 3]] a list with
        // one key. It exists, as an empty list was refused above.
        if (!value[0].is_array()) {
            if (value.size() != 3)
                fail(here, label + ": " + form);
            // A constant is stored as one key at 0, so [1, 2, 3] gives the key 0 with the value 1,
            // 2, 3.
            Key key{0, {}};
            for (size_t c = 0; c < 3; ++c) {
                if (!value[c].is_number())
                    fail(here + "/" + std::to_string(c), label + ": " + name + ": " +
                                                             value[c].dump() + " is not a number");
                key.value[c] = value[c].get<double>();
            }
            channel.push_back(key);
            return channel;
        }
        for (size_t k = 0; k < value.size(); ++k) {
            const Json &entry = value[k];
            const std::string keyAt = here + "/" + std::to_string(k);
            const std::string keyLabel =
                label + ": " + name + " key " + std::to_string(k + 1);
            if (!entry.is_array() || entry.size() != 4)
                fail(keyAt, keyLabel + ": a key is [" + unit + ", x, y, z]");
            for (size_t c = 0; c < 4; ++c)
                if (!entry[c].is_number())
                    fail(keyAt + "/" + std::to_string(c),
                         keyLabel + ": " + entry[c].dump() + " is not a number");
            Key key{entry[0].get<double>(),
                    {entry[1].get<double>(), entry[2].get<double>(), entry[3].get<double>()}};
            // Keys must rise strictly: 0, 10, 10 fails at the third. The previous entry can be
            // quoted because it passed the same checks in the round before.
            if (!channel.empty() && !(key.at > channel.back().at))
                fail(keyAt + "/0", keyLabel + ": " + unit + " " + entry[0].dump() +
                                       " does not come after the previous key's " +
                                       value[k - 1][0].dump() + " (keys go in rising " + unit +
                                       " order)");
            channel.push_back(key);
        }
        return channel;
    }

    void readFilters(const Json &filters, std::vector<std::string> &blocks) const
    {
        if (!filters.is_array())
            fail("/filters", "filters must be a list of filter instances");
        for (size_t i = 0; i < filters.size(); ++i) {
            const Json &f = filters[i];
            const std::string at = "/filters/" + std::to_string(i);
            const std::string label = "filter " + std::to_string(i + 1);
            const bool settings = f.is_object() && f.contains("settings");
            const bool design = f.is_object() && f.contains("design");
            // settings == design holds when both are there or neither is. The size test also
            // refuses a field beside the right one, as in {"settings": "a", "x": 1}.
            if (!f.is_object() || f.size() != 1 || settings == design)
                fail(at, label +
                             ": a filter is {\"settings\": \"...\"} or {\"design\": \"file.hud\"}");
            const char *key = settings ? "settings" : "design";
            if (!f[key].is_string())
                fail(at + "/" + key, label + ": " + key + " must be a string");
            const std::string value = f[key].get<std::string>();
            if (settings) {
                blocks.push_back(value);
            } else {
                // A relative design path starts from the scene's folder, not the working
                // directory: "c.hud" in "a/b.json" is "a/c.hud".
                fs::path path = fs::path(value).is_absolute() ? fs::path(value) : baseDir_ / value;
                try {
                    // The error is passed on through fail(), which puts the scene's name and line
                    // in front of what was wrong with the design file.
                    blocks.push_back(readDesignFile(path));
                } catch (const HostError &e) {
                    fail(at + "/design", label + ": " + e.what());
                }
            }
        }
    }

    std::string_view text_;
    std::string name_;
    fs::path baseDir_;
    ReadMark mark_;
    LineSax sax_;
    Json json_;
    bool fileKeysInSeconds_ = false; // the file's "keys", which an item's own overrides
};

} // namespace

// name serves only for messages, and baseDir only for relative design paths.
SceneDocument parseSceneText(std::string_view text, const std::string &name,
                             const fs::path &baseDir)
{
    return SceneReader(text, name, baseDir).read();
}

SceneDocument readSceneFile(const fs::path &path)
{
    std::string text = readWholeFile(path, "scene file", kMostSceneFileBytes);
    // Parsing takes many times the size of the text, so the check comes before it, at 64 bytes a
    // character: 1 MiB of text counts as 64 MiB. The multiplication is done in 64 bits so that it
    // does not overflow where size_t is smaller.
    checkMemory(uint64_t{64} * text.size(), "reading the scene file " + path.string());
    return parseSceneText(text, path.string(), path.parent_path());
}

std::string blockText(std::string_view block)
{
    // The text ends at the first zero byte; a block without one is taken whole.
    return std::string(block.substr(0, block.find('\0')));
}

namespace {

std::string scalarText(const Json &value)
{
    // Bytes that are not valid UTF-8 become the replacement character; by default dump would throw
    // on them, and a block read from a file may hold such bytes.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// On one line, with a blank after each comma and colon: [1, 2, 3], {"id": 7}.
std::string oneLine(const Json &value)
{
    std::string text;
    if (value.is_array()) {
        for (const Json &element : value)
            text += (text.empty() ? "" : ", ") + oneLine(element);
        return "[" + text + "]";
    }
    if (value.is_object()) {
        for (const auto &[key, member] : value.items())
            text += (text.empty() ? "" : ", ") + scalarText(key) + ": " + oneLine(member);
        return "{" + text + "}";
    }
    return scalarText(value);
}

// A list with a single key is not counted, so it stays on the item's line. The size test also
// keeps front() off an empty list.
bool isKeyList(const Json &value)
{
    return value.is_array() && value.size() > 1 && value.front().is_array();
}

// One item (or filter) a line; a channel with keys on lines of its own
// below, a key a row.
std::string entryText(const Json &entry, const std::string &indent)
{
    if (!entry.is_object())
        return oneLine(entry);
    std::string text;
    bool afterKeys = false;
    for (const auto &[key, member] : entry.items()) {
        const bool keys = isKeyList(member);
        // A field starts a new line if it holds keys or follows one that does; the others go on
        // along the same line. The extra blank lines it up with the first field, behind the brace.
        if (!text.empty())
            text += keys || afterKeys ? ",\n" + indent + " " : ", ";
        text += scalarText(key) + ": ";
        afterKeys = keys;
        if (!keys) {
            text += oneLine(member);
            continue;
        }
        std::string rows;
        for (const Json &row : member)
            rows += (rows.empty() ? "" : ",\n") + indent + "   " + oneLine(row);
        text += "[\n" + rows + "]";
    }
    return "{" + text + "}";
}

// The scene as people write it: each top-level field a line, the items and
// filters one a line, and keys as rows, rather than one number a line.
std::string readableText(const Json &json)
{
    if (!json.is_object())
        return oneLine(json) + "\n";
    std::string text;
    for (const auto &[key, member] : json.items()) {
        // An empty text means no field has been written yet, so the opening brace goes out with
        // the first one.
        text += text.empty() ? "{\n" : ",\n";
        text += "  " + scalarText(key) + ": ";
        // A list is spread over lines only if its first entry is an object or a list; one of plain
        // values, or an empty one, stays on the field's line.
        if (!member.is_array() || member.empty() ||
            !(member.front().is_object() || member.front().is_array())) {
            text += oneLine(member);
            continue;
        }
        std::string entries;
        for (const Json &entry : member)
            entries += (entries.empty() ? "" : ",\n") + std::string("    ") +
                       entryText(entry, "    ");
        text += "[\n" + entries + "\n  ]";
    }
    // Without any field the opening brace is still missing, and the result is "{}".
    return (text.empty() ? "{" : text + "\n") + "}\n";
}

} // namespace

std::string sceneText(const SceneDocument &document, const std::vector<std::string> &blocks)
{
    // A document whose JSON is not an object, such as null, starts from an empty one.
    Json json = document.json.is_object() ? document.json : Json::object();
    // The blocks replace the document's filters, they are not added to them. With no blocks, an
    // existing field becomes an empty list, and one that was not there is not created.
    if (!blocks.empty() || json.contains("filters")) {
        Json filters = Json::array();
        // A filter that named a design file is written as settings too, so the scene then holds
        // the text itself. blockText leaves out the first zero byte and what follows.
        for (const std::string &block : blocks)
            filters.push_back({{"settings", blockText(block)}});
        // The ordered JSON keeps an existing field in its place; a new one goes to the end.
        json["filters"] = std::move(filters);
    }
    // Laid out for people while that fits what a scene file may hold, else
    // on one line without blanks (a large scene is a program's anyway),
    // else refused: a scene written is always one hud reads.
    std::string text = readableText(json);
    if (text.size() > kMostSceneFileBytes)
        text = json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    if (text.size() > kMostSceneFileBytes)
        throw HostError("the scene would take " + std::to_string(text.size()) +
                        " bytes with the saved settings, more than the " +
                        std::to_string(kMostSceneFileBytes) + " a scene file may hold");
    return text;
}

void writeSceneFile(const fs::path &path, const SceneDocument &document,
                    const std::vector<std::string> &blocks)
{
    std::string text;
    // The text is complete before the file is touched, so a scene refused for its size leaves the
    // old file as it was. The error is thrown again to add the path, which sceneText does not
    // know.
    try {
        text = sceneText(document, blocks);
    } catch (const HostError &e) {
        throw HostError("cannot write scene " + path.string() + ": " + e.what());
    }
    writeFileAtomically(path, text);
}

} // namespace standin
