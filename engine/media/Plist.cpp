#include "engine/media/Plist.h"

#include <charconv>
#include <cmath>

namespace engine {

// --- values --------------------------------------------------------------------

namespace {
const std::vector<uint8_t> kNoData;
const PlistValue::Array kNoArray;
const PlistValue::Dictionary kNoDictionary;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<double> parseReal(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int64_t> parseInteger(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    // Parsed unsigned so that the most negative value fits.
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr uint64_t kLargest = uint64_t(INT64_MAX);
    if (!negative && magnitude > kLargest) return std::nullopt;
    if (negative && magnitude > kLargest + 1) return std::nullopt;
    if (negative) return magnitude == kLargest + 1 ? INT64_MIN : -int64_t(magnitude);
    return int64_t(magnitude);
}
}  // namespace

double PlistValue::asNumber(double fallback) const {
    switch (kind_) {
        case Kind::Integer:
            return double(std::get<int64_t>(value_));
        case Kind::Real:
            return std::get<double>(value_);
        case Kind::Boolean:
            return std::get<bool>(value_) ? 1 : 0;
        case Kind::String:
            return parseReal(std::get<std::string>(value_)).value_or(fallback);
        default:
            return fallback;
    }
}

std::string PlistValue::asString(const std::string& fallback) const {
    if (kind_ == Kind::String || kind_ == Kind::Date) return std::get<std::string>(value_);
    return fallback;
}

bool PlistValue::asBoolean(bool fallback) const {
    if (kind_ == Kind::Boolean) return std::get<bool>(value_);
    if (isNumber()) return asNumber() != 0;
    return fallback;
}

const std::vector<uint8_t>& PlistValue::asData() const {
    return kind_ == Kind::Data ? std::get<std::vector<uint8_t>>(value_) : kNoData;
}

const PlistValue::Array& PlistValue::asArray() const {
    return kind_ == Kind::Array ? std::get<Array>(value_) : kNoArray;
}

const PlistValue::Dictionary& PlistValue::asDictionary() const {
    return kind_ == Kind::Dictionary ? std::get<Dictionary>(value_) : kNoDictionary;
}

const PlistValue* PlistValue::find(std::string_view key) const {
    const Dictionary& entries = asDictionary();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

void PlistValue::set(std::string key, PlistValue value) {
    if (kind_ != Kind::Dictionary) *this = dictionary();
    auto& entries = std::get<Dictionary>(value_);
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::move(key), std::move(value));
}

void PlistValue::append(std::string key, PlistValue value) {
    if (kind_ != Kind::Dictionary) *this = dictionary();
    std::get<Dictionary>(value_).emplace_back(std::move(key), std::move(value));
}

void PlistValue::push(PlistValue value) {
    if (kind_ != Kind::Array) *this = array();
    std::get<Array>(value_).push_back(std::move(value));
}

// --- base64 --------------------------------------------------------------------

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int bitCount = 0;
    int symbols = 0;
    bool padding = false;
    for (char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        // Nothing but padding and space may follow the first '='.
        if (padding) return std::nullopt;
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        else
            return std::nullopt;
        bits = (bits << 6) | uint32_t(digit);
        bitCount += 6;
        ++symbols;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(uint8_t(bits >> bitCount));
            bits &= (1u << bitCount) - 1;
        }
    }
    // A final group of one symbol carries fewer than 8 bits: not base64.
    if (symbols % 4 == 1) return std::nullopt;
    return out;
}

// --- parser --------------------------------------------------------------------

namespace {

class PlistParser {
  public:
    explicit PlistParser(std::string_view text) : text_(text) {}

    std::optional<PlistValue> document() {
        // A UTF-8 byte order mark may open the file.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
        while (true) {
            skipSpace();
            if (position_ >= text_.size()) break;
            if (text_[position_] != '<') return std::nullopt;
            if (!step()) return std::nullopt;
        }
        if (!stack_.empty() || !root_) return std::nullopt;
        return std::move(root_);
    }

  private:
    enum class FrameType { Plist, Array, Dictionary };
    struct Frame {
        FrameType type;
        PlistValue value;
        std::optional<std::string> key;  // a <key> waiting for its value
        bool filled = false;             // <plist> holds its one value
    };
    struct Tag {
        std::string_view name;
        bool closing = false;
        bool selfClosing = false;
    };

    std::string_view text_;
    size_t position_ = 0;
    std::vector<Frame> stack_;
    std::optional<PlistValue> root_;
    bool plistSeen_ = false;

    bool startsWith(std::string_view prefix) const {
        return text_.substr(position_, prefix.size()) == prefix;
    }

    void skipSpace() {
        while (position_ < text_.size() && isSpace(text_[position_]))
            ++position_;
    }

    // Moves past the next occurrence of the terminator; false when there is none.
    bool skipPast(std::string_view terminator) {
        size_t end = text_.find(terminator, position_);
        if (end == std::string_view::npos) return false;
        position_ = end + terminator.size();
        return true;
    }

    bool skipDoctype() {
        // "<!DOCTYPE" ... ">", with an optional internal subset in brackets.
        int bracketDepth = 0;
        for (; position_ < text_.size(); ++position_) {
            char c = text_[position_];
            if (c == '[')
                ++bracketDepth;
            else if (c == ']')
                --bracketDepth;
            else if (c == '>' && bracketDepth <= 0) {
                ++position_;
                return true;
            }
        }
        return false;
    }

    // One markup item at position_ (which is at '<').
    bool step() {
        bool prolog = stack_.empty() && !root_ && !plistSeen_;
        if (startsWith("<!--")) return skipPast("-->");
        if (startsWith("<?")) return prolog && skipPast("?>");
        if (startsWith("<!DOCTYPE")) return prolog && skipDoctype();
        auto tag = readTag();
        if (!tag) return false;
        if (tag->closing) return closeContainer(tag->name);
        return openElement(*tag);
    }

    std::optional<Tag> readTag() {
        Tag tag;
        ++position_;  // '<'
        if (position_ < text_.size() && text_[position_] == '/') {
            tag.closing = true;
            ++position_;
        }
        size_t nameStart = position_;
        while (position_ < text_.size()) {
            char c = text_[position_];
            bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
            if (!nameChar) break;
            ++position_;
        }
        tag.name = text_.substr(nameStart, position_ - nameStart);
        if (tag.name.empty()) return std::nullopt;
        // Attributes (ignored), with quoted values that may hold '>'.
        while (position_ < text_.size()) {
            char c = text_[position_];
            if (c == '>') {
                ++position_;
                return tag;
            }
            if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '>') {
                if (tag.closing) return std::nullopt;
                tag.selfClosing = true;
                position_ += 2;
                return tag;
            }
            if (c == '"' || c == '\'') {
                size_t end = text_.find(c, position_ + 1);
                if (end == std::string_view::npos) return std::nullopt;
                position_ = end + 1;
                continue;
            }
            if (c == '<') return std::nullopt;
            if (tag.closing && !isSpace(c)) return std::nullopt;
            ++position_;
        }
        return std::nullopt;
    }

    bool openElement(const Tag& tag) {
        // Nothing follows the document's root value.
        if (stack_.empty() && root_) return false;
        std::string_view name = tag.name;
        if (name == "plist") {
            if (!stack_.empty() || plistSeen_ || tag.selfClosing) return false;
            plistSeen_ = true;
            stack_.push_back({FrameType::Plist, PlistValue(), std::nullopt, false});
            return true;
        }
        if (name == "dict" || name == "array") {
            PlistValue empty = name == "dict" ? PlistValue::dictionary() : PlistValue::array();
            if (tag.selfClosing) return deliver(std::move(empty));
            if (containerDepth() >= maximumPlistDepth) return false;
            FrameType type = name == "dict" ? FrameType::Dictionary : FrameType::Array;
            stack_.push_back({type, std::move(empty), std::nullopt, false});
            return true;
        }
        std::string content;
        if (!tag.selfClosing && !readLeafContent(name, content)) return false;
        if (name == "key") {
            if (stack_.empty() || stack_.back().type != FrameType::Dictionary || stack_.back().key)
                return false;
            stack_.back().key = std::move(content);
            return true;
        }
        if (name == "string") return deliver(PlistValue::string(std::move(content)));
        if (name == "date") return deliver(PlistValue::date(std::string(trim(content))));
        if (name == "true" || name == "false") {
            if (!trim(content).empty()) return false;
            return deliver(PlistValue::boolean(name == "true"));
        }
        if (name == "integer") {
            auto value = parseInteger(content);
            return value && deliver(PlistValue::integer(*value));
        }
        if (name == "real") {
            auto value = parseReal(content);
            return value && deliver(PlistValue::real(*value));
        }
        if (name == "data") {
            auto bytes = decodeBase64(content);
            return bytes && deliver(PlistValue::data(std::move(*bytes)));
        }
        return false;
    }

    int containerDepth() const {
        int depth = 0;
        for (auto& frame : stack_)
            if (frame.type != FrameType::Plist) ++depth;
        return depth;
    }

    bool closeContainer(std::string_view name) {
        if (stack_.empty()) return false;
        Frame& top = stack_.back();
        switch (top.type) {
            case FrameType::Plist:
                if (name != "plist" || !top.filled) return false;
                root_ = std::move(top.value);
                stack_.pop_back();
                return true;
            case FrameType::Array:
                if (name != "array") return false;
                break;
            case FrameType::Dictionary:
                if (name != "dict" || top.key) return false;
                break;
        }
        PlistValue value = std::move(top.value);
        stack_.pop_back();
        return deliver(std::move(value));
    }

    bool deliver(PlistValue value) {
        if (stack_.empty()) {
            if (root_ || plistSeen_) return false;
            root_ = std::move(value);
            return true;
        }
        Frame& top = stack_.back();
        switch (top.type) {
            case FrameType::Plist:
                if (top.filled) return false;
                top.value = std::move(value);
                top.filled = true;
                return true;
            case FrameType::Array:
                top.value.push(std::move(value));
                return true;
            case FrameType::Dictionary: {
                if (!top.key) return false;
                // Appended, not replaced: find() reads from the back, and a
                // file of many repeated keys costs no quadratic time.
                top.value.append(std::move(*top.key), std::move(value));
                top.key.reset();
                return true;
            }
        }
        return false;
    }

    // Text of a leaf element up to its closing tag: entities decoded, CDATA
    // kept as is, comments dropped; any other markup is malformed.
    bool readLeafContent(std::string_view name, std::string& out) {
        while (true) {
            size_t next = text_.find('<', position_);
            if (next == std::string_view::npos) return false;
            if (!appendDecoded(text_.substr(position_, next - position_), out)) return false;
            position_ = next;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
                continue;
            }
            if (startsWith("<![CDATA[")) {
                size_t start = position_ + 9;
                size_t end = text_.find("]]>", start);
                if (end == std::string_view::npos) return false;
                out.append(text_.substr(start, end - start));
                position_ = end + 3;
                continue;
            }
            auto tag = readTag();
            return tag && tag->closing && tag->name == name;
        }
    }

    static void appendUtf8(uint32_t codePoint, std::string& out) {
        if (codePoint < 0x80) {
            out.push_back(char(codePoint));
        } else if (codePoint < 0x800) {
            out.push_back(char(0xC0 | (codePoint >> 6)));
            out.push_back(char(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.push_back(char(0xE0 | (codePoint >> 12)));
            out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(char(0x80 | (codePoint & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (codePoint >> 18)));
            out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(char(0x80 | (codePoint & 0x3F)));
        }
    }

    static bool appendDecoded(std::string_view text, std::string& out) {
        size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c != '&') {
                out.push_back(c);
                ++i;
                continue;
            }
            size_t end = text.find(';', i);
            if (end == std::string_view::npos) return false;
            std::string_view entity = text.substr(i + 1, end - i - 1);
            i = end + 1;
            if (entity == "amp")
                out.push_back('&');
            else if (entity == "lt")
                out.push_back('<');
            else if (entity == "gt")
                out.push_back('>');
            else if (entity == "quot")
                out.push_back('"');
            else if (entity == "apos")
                out.push_back('\'');
            else if (entity.size() > 1 && entity[0] == '#') {
                bool hex = entity[1] == 'x' || entity[1] == 'X';
                std::string_view digits = entity.substr(hex ? 2 : 1);
                if (digits.empty()) return false;
                uint32_t codePoint = 0;
                auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                                     codePoint, hex ? 16 : 10);
                if (error != std::errc() || stop != digits.data() + digits.size()) return false;
                if (codePoint == 0 || codePoint > 0x10FFFF ||
                    (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                    return false;
                appendUtf8(codePoint, out);
            } else {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

std::optional<PlistValue> PlistValue::parse(std::string_view text) {
    return PlistParser(text).document();
}

}  // namespace engine
