#include "engine/media/Plist.h"

#include <charconv>
#include <cmath>

#include <pugixml.hpp>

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

// --- reading the document -------------------------------------------------------

namespace {

void appendUtf8(uint32_t codePoint, std::string& out) {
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

// Character data with its entities decoded. The XML library is asked to keep
// text raw, so that an unknown or unterminated entity is refused rather
// than passed on as it stands.
bool appendDecoded(std::string_view text, std::string& out) {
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

bool isBlank(const pugi::xml_node& node) {
    return trim(node.value()).empty();
}

// The text of a leaf element: character data and CDATA sections; any child
// element is malformed.
std::optional<std::string> leafText(const pugi::xml_node& element) {
    std::string out;
    for (pugi::xml_node child : element.children()) {
        switch (child.type()) {
            case pugi::node_pcdata:
                if (!appendDecoded(child.value(), out)) return std::nullopt;
                break;
            case pugi::node_cdata:
                out += child.value();
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<PlistValue> leafValue(const pugi::xml_node& element) {
    std::string_view name = element.name();
    auto content = leafText(element);
    if (!content) return std::nullopt;
    if (name == "string") return PlistValue::string(std::move(*content));
    if (name == "date") return PlistValue::date(std::string(trim(*content)));
    if (name == "true" || name == "false") {
        if (!trim(*content).empty()) return std::nullopt;
        return PlistValue::boolean(name == "true");
    }
    if (name == "integer") {
        auto value = parseInteger(*content);
        if (!value) return std::nullopt;
        return PlistValue::integer(*value);
    }
    if (name == "real") {
        auto value = parseReal(*content);
        if (!value) return std::nullopt;
        return PlistValue::real(*value);
    }
    if (name == "data") {
        auto bytes = decodeBase64(*content);
        if (!bytes) return std::nullopt;
        return PlistValue::data(std::move(*bytes));
    }
    return std::nullopt;
}

// One value element and all it holds. The walk keeps its own stack, so no
// nesting can exhaust the call stack.
std::optional<PlistValue> elementValue(const pugi::xml_node& top) {
    struct Frame {
        pugi::xml_node element;
        pugi::xml_node next;  // the next child to read
        PlistValue value;
        std::optional<std::string> key;  // a <key> waiting for its value
    };
    auto isContainer = [](std::string_view name) { return name == "dict" || name == "array"; };
    auto open = [](const pugi::xml_node& element) {
        bool dict = std::string_view(element.name()) == "dict";
        return Frame{element, element.first_child(),
                     dict ? PlistValue::dictionary() : PlistValue::array(), std::nullopt};
    };
    if (!isContainer(top.name())) return leafValue(top);

    std::vector<Frame> stack;
    stack.push_back(open(top));
    while (true) {
        Frame& frame = stack.back();
        const bool dict = frame.value.kind() == PlistValue::Kind::Dictionary;
        if (!frame.next) {
            if (frame.key) return std::nullopt;
            PlistValue done = std::move(frame.value);
            stack.pop_back();
            if (stack.empty()) return done;
            Frame& parent = stack.back();
            if (parent.value.kind() == PlistValue::Kind::Dictionary) {
                // Appended, not replaced: find() reads from the back, and a
                // file of many repeated keys costs no quadratic time.
                parent.value.append(std::move(*parent.key), std::move(done));
                parent.key.reset();
            } else {
                parent.value.push(std::move(done));
            }
            continue;
        }
        pugi::xml_node child = frame.next;
        frame.next = child.next_sibling();
        if (child.type() == pugi::node_pcdata) {
            if (!isBlank(child)) return std::nullopt;
            continue;
        }
        if (child.type() != pugi::node_element) return std::nullopt;
        std::string_view name = child.name();
        if (name == "key") {
            if (!dict || frame.key) return std::nullopt;
            auto key = leafText(child);
            if (!key) return std::nullopt;
            frame.key = std::move(*key);
            continue;
        }
        if (dict && !frame.key) return std::nullopt;
        if (isContainer(name)) {
            if (static_cast<int>(stack.size()) >= maximumPlistDepth) return std::nullopt;
            stack.push_back(open(child));
            continue;
        }
        auto leaf = leafValue(child);
        if (!leaf) return std::nullopt;
        if (dict) {
            frame.value.append(std::move(*frame.key), std::move(*leaf));
            frame.key.reset();
        } else {
            frame.value.push(std::move(*leaf));
        }
    }
}

// The document's one value element: the <plist> element's only child, or a
// bare value at the top. Declarations, the DOCTYPE and processing
// instructions may only stand before it.
std::optional<pugi::xml_node> rootValueElement(const pugi::xml_document& document) {
    std::optional<pugi::xml_node> root;
    for (pugi::xml_node node : document.children()) {
        switch (node.type()) {
            case pugi::node_element:
                if (root) return std::nullopt;
                root = node;
                break;
            case pugi::node_pcdata:
                if (!isBlank(node)) return std::nullopt;
                break;
            case pugi::node_declaration:
            case pugi::node_doctype:
            case pugi::node_pi:
                if (root) return std::nullopt;
                break;
            default:
                return std::nullopt;
        }
    }
    if (!root || std::string_view(root->name()) != "plist") return root;
    std::optional<pugi::xml_node> value;
    for (pugi::xml_node child : root->children()) {
        if (child.type() == pugi::node_pcdata && isBlank(child)) continue;
        if (child.type() != pugi::node_element || value) return std::nullopt;
        value = child;
    }
    return value;
}

}  // namespace

std::optional<PlistValue> PlistValue::parse(std::string_view text) {
    // Raw text (entities are decoded above), blank text kept so that a
    // string of spaces reads as written, text at the top kept so that it
    // can be refused; comments are dropped.
    constexpr unsigned kFlags = pugi::parse_cdata | pugi::parse_ws_pcdata |
                                pugi::parse_declaration | pugi::parse_doctype | pugi::parse_pi |
                                pugi::parse_eol | pugi::parse_fragment;
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), kFlags, pugi::encoding_utf8)) return {};
    auto root = rootValueElement(document);
    if (!root) return std::nullopt;
    return elementValue(*root);
}

}  // namespace engine
