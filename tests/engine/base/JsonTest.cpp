// The JSON value: numbers that read back exactly, key order kept, and a
// table of documents that must give no value.
#include "engine/base/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Json;

// The text is compared as well as the value, because a longer form such as seventeen digits for
// 0.1 would read back correctly and still fail here.
TEST(Json, NumbersPrintInTheShortestFormThatReadsBackExactly) {
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "0"},
        {-3, "-3"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        // One frame past ten thousand seconds keeps its last digits.
        {10000.0 + 1.0 / 60, "10000.016666666666"},
        {123456.789012345, "123456.789012345"},
        {1e-7, "1e-07"},
        {1e20, "1e+20"},
        {-0.000123, "-0.000123"},
    };
    for (const Case& c : cases) {
        std::string text = Json(c.value).dump();
        EXPECT_EQ(text, c.text);
        auto back = Json::parse(text);
        ASSERT_TRUE(back) << text;
        // Exact equality is intended: one lost bit in a stored time or position counts as a
        // failure.
        EXPECT_EQ(back->asNumber(), c.value) << text;
    }
}

TEST(Json, ADumpReadsBackTheSameWithItsKeyOrder) {
    Json doc = Json::object();
    // One third has no finite decimal form, so the document compares equal after parsing just when
    // the dump carries enough digits. Adding zeta before alpha would expose a dump that sorts its
    // keys.
    doc["zeta"] = 1.0 / 3;
    doc["alpha"] = Json::array();
    doc["alpha"].push("caf\xc3\xa9 \"quoted\"\n");
    doc["alpha"].push(nullptr);
    doc["alpha"].push(true);
    doc["mid"] = Json::object();
    doc["mid"]["n"] = -7;
    auto back = Json::parse(doc.dump());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, doc);
    EXPECT_EQ(back->dump(), doc.dump());
    EXPECT_EQ(back->asObject().front().first, "zeta");
}

TEST(Json, ParsesEscapesAndKeepsTheFirstOfARepeatedKey) {
    // The raw literal hands the backslashes to the parser untouched. The surrogate pair d83d de00
    // must join into one character of four UTF-8 bytes, f0 9f 98 80.
    auto doc = Json::parse(R"( {"s": "a\u00e9\ud83d\ude00\/", "k": 1, "k": 2} )");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->get("s").asString(), "a\xc3\xa9\xf0\x9f\x98\x80/");
    EXPECT_EQ(doc->get("k").asNumber(), 1);
    // The repeated key still counts as an entry: s, k and k make 3, although a lookup finds the
    // first k.
    EXPECT_EQ(doc->size(), 3u);
}

TEST(Json, MalformedDocumentsGiveNoValue) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Depth 200 has to parse, which proves that the helper builds valid text and that the
    // rejection of 201 below comes from the depth limit.
    ASSERT_TRUE(Json::parse(nested(200)));
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"trailing text", "{} x"},
        {"two documents", "1 2"},
        {"truncated", R"({"a": [1, 2)"},
        {"trailing comma", "[1,]"},
        {"unquoted key", "{a: 1}"},
        {"comment", "[1] // no"},
        {"number overflowing", "1e400"},
        {"leading plus", "+1"},
        {"bad escape", R"("\q")"},
        {"invalid UTF-8", "\"\xff\""},
        {"control character in a string", "\"a\nb\""},
        {"nesting too deep", nested(201)},
        {"a million open arrays", std::string(1000000, '[')},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Json::parse(c.text)) << c.what;
}

}  // namespace
