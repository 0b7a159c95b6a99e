#pragma once
// PlistValue: a value of an XML property list (the format of the particle
// effect files). parse() accepts a whole document - an optional <?xml?>
// declaration, DOCTYPE and comments, then one <plist> element holding one
// value, or a bare value - and answers std::nullopt for anything malformed:
// truncated text, tags that do not match, text where none may stand, a
// <dict> key without its value, numbers or base64 that do not parse, or
// nesting deeper than maximumPlistDepth. The XML itself is read by pugixml;
// the walk over it keeps its own stack, so no input can exhaust the call
// stack.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

inline constexpr int maximumPlistDepth = 128;

class PlistValue {
  public:
    enum class Kind { String, Integer, Real, Boolean, Data, Date, Array, Dictionary };
    using Array = std::vector<PlistValue>;
    // Members in document order; with a repeated key, find() gives the last.
    using Dictionary = std::vector<std::pair<std::string, PlistValue>>;

    PlistValue() : value_(std::string()) {}
    static PlistValue string(std::string s) { return PlistValue(Kind::String, std::move(s)); }
    static PlistValue date(std::string s) { return PlistValue(Kind::Date, std::move(s)); }
    static PlistValue integer(int64_t i) { return PlistValue(Kind::Integer, i); }
    static PlistValue real(double d) { return PlistValue(Kind::Real, d); }
    static PlistValue boolean(bool b) { return PlistValue(Kind::Boolean, b); }
    static PlistValue data(std::vector<uint8_t> bytes) {
        return PlistValue(Kind::Data, std::move(bytes));
    }
    static PlistValue array(Array items = {}) { return PlistValue(Kind::Array, std::move(items)); }
    static PlistValue dictionary(Dictionary entries = {}) {
        return PlistValue(Kind::Dictionary, std::move(entries));
    }

    Kind kind() const { return kind_; }
    bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Real; }

    // Integer, real and boolean values as a number; a string that holds
    // nothing but a number is read too. Anything else gives the fallback.
    double asNumber(double fallback = 0) const;
    // String and date text; the fallback for other kinds.
    std::string asString(const std::string& fallback = "") const;
    bool asBoolean(bool fallback = false) const;
    // Empty unless the value is of that kind.
    const std::vector<uint8_t>& asData() const;
    const Array& asArray() const;
    const Dictionary& asDictionary() const;

    // Dictionary member, or null (also for a value that is no dictionary).
    const PlistValue* find(std::string_view key) const;
    // Inserts or replaces a dictionary member (turns the value into a dictionary).
    void set(std::string key, PlistValue value);
    // Appends a dictionary member without looking for an earlier one of that key.
    void append(std::string key, PlistValue value);
    // Appends an array item (turns the value into an array).
    void push(PlistValue value);

    static std::optional<PlistValue> parse(std::string_view text);

    bool operator==(const PlistValue&) const = default;

  private:
    using Storage =
        std::variant<std::string, int64_t, double, bool, std::vector<uint8_t>, Array, Dictionary>;
    PlistValue(Kind kind, Storage value) : kind_(kind), value_(std::move(value)) {}

    Kind kind_ = Kind::String;
    Storage value_;
};

// Base64 (standard alphabet, '=' padding optional, whitespace ignored);
// std::nullopt on any other character or a dangling final symbol.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

}  // namespace engine
