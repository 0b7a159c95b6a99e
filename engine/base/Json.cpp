#include "engine/base/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
const Json::Array kEmptyArray;
const Json::Object kEmptyObject;
const Json kNull;
constexpr int kMaxDepth = 200;

class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<Json> document() {
        auto v = value(0);
        if (!v) return std::nullopt;
        skipSpace();
        if (pos_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    std::string_view s_;
    size_t pos_ = 0;

    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool consume(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<Json> value(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        skipSpace();
        if (pos_ >= s_.size()) return std::nullopt;
        char c = s_[pos_];
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') {
            auto str = string();
            if (!str) return std::nullopt;
            return Json(std::move(*str));
        }
        if (literal("true")) return Json(true);
        if (literal("false")) return Json(false);
        if (literal("null")) return Json();
        return number();
    }

    std::optional<Json> number() {
        size_t start = pos_;
        if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) ++pos_;
        bool digits = false;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if ((c >= '0' && c <= '9')) {
                digits = true;
                ++pos_;
            } else if (c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+') {
                ++pos_;
            } else {
                break;
            }
        }
        if (!digits) return std::nullopt;
        std::string text(s_.substr(start, pos_ - start));
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
        return Json(d);
    }

    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::optional<uint32_t> hex4() {
        if (pos_ + 4 > s_.size()) return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return std::nullopt;
        }
        return v;
    }

    std::optional<std::string> string() {
        if (!consume('"')) return std::nullopt;
        std::string out;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return std::nullopt;
            char e = s_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    auto cp = hex4();
                    if (!cp) return std::nullopt;
                    uint32_t code = *cp;
                    if (code >= 0xD800 && code <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
                        pos_ += 2;
                        auto low = hex4();
                        if (!low) return std::nullopt;
                        if (*low >= 0xDC00 && *low <= 0xDFFF)
                            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    appendUtf8(out, code);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<Json> array(int depth) {
        consume('[');
        Json::Array items;
        if (consume(']')) return Json(std::move(items));
        while (true) {
            auto v = value(depth + 1);
            if (!v) return std::nullopt;
            items.push_back(std::move(*v));
            if (consume(',')) continue;
            if (consume(']')) return Json(std::move(items));
            return std::nullopt;
        }
    }

    std::optional<Json> object(int depth) {
        consume('{');
        Json::Object members;
        if (consume('}')) return Json(std::move(members));
        while (true) {
            skipSpace();
            auto key = string();
            if (!key || !consume(':')) return std::nullopt;
            auto v = value(depth + 1);
            if (!v) return std::nullopt;
            members.emplace_back(std::move(*key), std::move(*v));
            if (consume(',')) continue;
            if (consume('}')) return Json(std::move(members));
            return std::nullopt;
        }
    }
};
}  // namespace

bool Json::asBool(bool fallback) const {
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
    if (!isObject()) value_ = Object{};
    auto& members = std::get<Object>(value_);
    for (auto& [k, v] : members)
        if (k == key) return v;
    members.emplace_back(key, Json());
    return members.back().second;
}

const Json* Json::find(std::string_view key) const {
    if (auto* o = std::get_if<Object>(&value_))
        for (auto& [k, v] : *o)
            if (k == key) return &v;
    return nullptr;
}

const Json& Json::get(std::string_view key) const {
    const Json* v = find(key);
    return v ? *v : kNull;
}

void Json::push(Json v) {
    if (!isArray()) value_ = Array{};
    std::get<Array>(value_).push_back(std::move(v));
}

size_t Json::size() const {
    if (auto* a = std::get_if<Array>(&value_)) return a->size();
    if (auto* o = std::get_if<Object>(&value_)) return o->size();
    return 0;
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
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
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(v)) {
                    out += "null";
                } else if (v == std::floor(v) && std::fabs(v) < 1e15) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
                    out += buf;
                } else {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%.6g", v);
                    out += buf;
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
    return Parser(text).document();
}

}  // namespace engine
