#pragma once
// A small JSON value: enough for the runner's dump, the event log and the
// skeleton files. Objects keep their keys in insertion order so that dumps
// read the same every run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Json {
  public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool b) : value_(b) {}
    Json(int i) : value_(static_cast<double>(i)) {}
    Json(int64_t i) : value_(static_cast<double>(i)) {}
    Json(unsigned i) : value_(static_cast<double>(i)) {}
    Json(float f) : value_(static_cast<double>(f)) {}
    Json(double d) : value_(d) {}
    Json(const char* s) : value_(std::string(s)) {}
    Json(std::string s) : value_(std::move(s)) {}
    Json(std::string_view s) : value_(std::string(s)) {}
    Json(Array a) : value_(std::move(a)) {}
    Json(Object o) : value_(std::move(o)) {}

    static Json array() { return Json(Array{}); }
    static Json object() { return Json(Object{}); }

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    bool isNumber() const { return std::holds_alternative<double>(value_); }
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isArray() const { return std::holds_alternative<Array>(value_); }
    bool isObject() const { return std::holds_alternative<Object>(value_); }

    // Typed reads with a fallback for a missing or mistyped value.
    bool asBool(bool fallback = false) const;
    double asNumber(double fallback = 0) const;
    std::string asString(const std::string& fallback = "") const;
    const Array& asArray() const;    // empty array when not an array
    const Object& asObject() const;  // empty object when not an object

    // Object access. operator[] on a non-object turns it into an object.
    Json& operator[](const std::string& key);
    const Json* find(std::string_view key) const;
    // Member value or null.
    const Json& get(std::string_view key) const;
    // Appends to an array (turns a non-array into an empty array first).
    void push(Json v);
    // Appends a member without looking for an earlier one of that key (turns
    // a non-object into an empty object first); find() gives the first.
    void appendMember(std::string key, Json v);
    size_t size() const;

    std::string dump() const;
    void dumpTo(std::string& out) const;
    // Strict parse of a whole document; nullopt on any syntax error, invalid
    // UTF-8, a number out of range or nesting deeper than 200 containers.
    static std::optional<Json> parse(std::string_view text);

    bool operator==(const Json& o) const { return value_ == o.value_; }

  private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

// Writes a JSON string literal (with quotes) for s, escaping as needed.
void appendJsonString(std::string& out, std::string_view s);

}  // namespace engine
