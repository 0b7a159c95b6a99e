/*
 * Reads JSON text into Json values and writes them back as text. Parsing sends the events of
 * nlohmann's SAX parser to a Builder, which keeps the open containers on a stack and hands each
 * finished value to the container around it until the root is complete. Typed reads of a value of
 * another type return a fallback or a shared empty container, while the adding methods first
 * replace such a value with the container they need. Writing goes through one recursive function
 * that appends to the caller's string.
 */
#include "engine/base/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
// asArray, asObject and get return references, so what they give on a mismatch must outlive the
// call.
const Json::Array kEmptyArray;
const Json::Object kEmptyObject;
const Json kNull;
constexpr int kMaxDepth = 200;

// Builds a Json straight from the library's parse events, so no second
// tree is made; the nesting cap keeps hostile files from costing memory and
// time before they are refused.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
  public:
    // Call once, after the parse: the root is moved out while done_ stays set.
    std::optional<Json> result() {
        if (!done_) return std::nullopt;
        return std::move(root_);
    }

    bool null() override { return put(Json()); }
    bool boolean(bool value) override { return put(Json(value)); }
    // Every number is kept as a double, so whole numbers beyond 2^53 may be rounded:
    // 9007199254740993 becomes 9007199254740992.
    bool number_integer(number_integer_t value) override {
        return put(Json(static_cast<double>(value)));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return put(Json(static_cast<double>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override {
        // Returning false from an event stops the parser, so a non-finite number refuses the whole
        // document.
        return std::isfinite(value) && put(Json(value));
    }
    bool string(string_t& value) override { return put(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& value) override {
        // The key arrives before its value and waits here until put or open takes it.
        key_ = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    struct Open {
        Json value;
        std::string key;  // this container's key in its parent object
    };
    std::vector<Open> stack_;
    std::string key_;
    Json root_;
    bool done_ = false;

    // With nothing open the value is the root. Members are appended without a search, so
    // {"a":1,"a":2} keeps both and large objects do not slow down with each key.
    bool put(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            done_ = true;
            return true;
        }
        Json& parent = stack_.back().value;
        if (parent.isArray())
            parent.push(std::move(value));
        else
            parent.appendMember(std::move(key_), std::move(value));
        return true;
    }
    bool open(Json container) {
        // Tested before the push: the 200th nested container still opens, the 201st ends the
        // parse.
        if (static_cast<int>(stack_.size()) >= kMaxDepth) return false;
        // Keys inside this container will overwrite key_, so its own key is saved beside it.
        stack_.push_back({std::move(container), std::move(key_)});
        return true;
    }
    bool close() {
        // The container must leave the stack before put runs, or it would be added to itself
        // instead of its parent. In {"a":{"b":1}}, closing the inner object brings back "a" after
        // "b" was used.
        Open top = std::move(stack_.back());
        stack_.pop_back();
        key_ = std::move(top.key);
        return put(std::move(top.value));
    }
};
}  // namespace

bool Json::asBool(bool fallback) const {
    // The held type must match exactly; nothing is converted, so a number 1 read as a bool gives
    // the fallback.
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    return fallback;
}
double Json::asNumber(double fallback) const {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    return fallback;
}
std::string Json::asString(const std::string& fallback) const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    return fallback;
}
const Json::Array& Json::asArray() const {
    if (auto* a = std::get_if<Array>(&value_)) return *a;
    return kEmptyArray;
}
const Json::Object& Json::asObject() const {
    if (auto* o = std::get_if<Object>(&value_)) return *o;
    return kEmptyObject;
}

Json& Json::operator[](const std::string& key) {
    // Whatever the value held before is discarded here.
    if (!isObject()) value_ = Object{};
    auto& members = std::get<Object>(value_);
    for (auto& [k, v] : members)
        if (k == key) return v;
    // Adding a member may move the others in memory, so references from earlier calls must not be
    // kept across it.
    members.emplace_back(key, Json());
    return members.back().second;
}

const Json* Json::find(std::string_view key) const {
    if (auto* o = std::get_if<Object>(&value_))
        for (auto& [k, v] : *o)
            if (k == key) return &v;
    // Reached both for a missing key and for a value that is not an object.
    return nullptr;
}

const Json& Json::get(std::string_view key) const {
    const Json* v = find(key);
    // A missing member looks the same as one holding null; use find to tell them apart. Lookups
    // can be chained, since get on the null result gives null again.
    return v ? *v : kNull;
}

void Json::push(Json v) {
    if (!isArray()) value_ = Array{};
    std::get<Array>(value_).push_back(std::move(v));
}

void Json::appendMember(std::string key, Json v) {
    if (!isObject()) value_ = Object{};
    std::get<Object>(value_).emplace_back(std::move(key), std::move(v));
}

size_t Json::size() const {
    if (auto* a = std::get_if<Array>(&value_)) return a->size();
    if (auto* o = std::get_if<Object>(&value_)) return o->size();
    // Strings count as 0 too, not as their length.
    return 0;
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20;
    // they are copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void Json::dumpTo(std::string& out) const {
    // The last branch handles Object, the one alternative left. Recursion goes as deep as the
    // value is nested, and only parsed text is held to kMaxDepth.
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(v)) {
                    // JSON has no notation for infinity or NaN, so such a number reads back as
                    // null.
                    out += "null";
                } else if (v == std::floor(v) && std::fabs(v) < 1e15) {
                    // Whole numbers are written without a point or exponent, 3.0 as 3; the 1e15
                    // limit keeps the cast within long long.
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
                    out += buf;
                } else {
                    // The shortest text that reads back as exactly this value.
                    char buf[32];
                    auto [end, error] = std::to_chars(buf, buf + sizeof buf, v);
                    // On an error the range is empty and nothing is added.
                    out.append(buf, error == std::errc() ? end : buf);
                }
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendJsonString(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out += '[';
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i) out += ", ";
                    v[i].dumpTo(out);
                }
                out += ']';
            } else {
                out += '{';
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i) out += ", ";
                    appendJsonString(out, v[i].first);
                    out += ": ";
                    v[i].second.dumpTo(out);
                }
                out += '}';
            }
        },
        value_);
}

std::string Json::dump() const {
    std::string out;
    dumpTo(out);
    return out;
}

std::optional<Json> Json::parse(std::string_view text) {
    Builder builder;
    // Strict: one whole document, no comments, no trailing text.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                   nlohmann::json::input_format_t::json, true, false))
        return std::nullopt;
    // Reached only after a successful parse; on failure the partly built tree is dropped with the
    // builder.
    return builder.result();
}

}  // namespace engine
