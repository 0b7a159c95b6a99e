// The property-list parser: a whole document with every value kind, and a
// table of malformed documents that must all give no value.
#include "engine/media/Plist.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::PlistValue;
using Kind = engine::PlistValue::Kind;

// The document mixes what a hand-written file may hold: a declaration, a doctype, a comment,
// entities, CDATA, self-closed elements and data broken over lines. The lookups dereference find()
// directly, which relies on the key being present, since a missing key gives a null pointer.
TEST(Plist, ReadsNestedDocumentWithEveryKind) {
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<!-- written by hand -->
<plist version="1.0">
<dict>
    <key>name</key><string>Tom &amp; Jerry &lt;3 &#x41;&#66;</string>
    <key>count</key><integer>-42</integer>
    <key>ratio</key><real>0.25</real>
    <key>exponent</key><real>-1.5e3</real>
    <key>on</key><true/>
    <key>off</key><false/>
    <key>blob</key><data>
        aGVs
        bG8=
    </data>
    <key>when</key><date>2020-01-02T03:04:05Z</date>
    <key>empty</key><string/>
    <key>raw</key><string><![CDATA[a<b>&c]]></string>
    <key>list</key>
    <array>
        <integer>1</integer>
        <dict><key>inner</key><array/></dict>
        <dict/>
    </array>
    <key>count</key><integer>7</integer>
</dict>
</plist>
)";
    auto parsed = PlistValue::parse(text);
    ASSERT_TRUE(parsed);
    const PlistValue& root = *parsed;
    ASSERT_EQ(root.kind(), Kind::Dictionary);
    // Named, hexadecimal and decimal references all decode: &#x41; is A and &#66; is B.
    EXPECT_EQ(root.find("name")->asString(), "Tom & Jerry <3 AB");
    // A repeated key reads as its last value.
    EXPECT_EQ(root.find("count")->asNumber(), 7);
    EXPECT_EQ(root.find("ratio")->asNumber(), 0.25);
    EXPECT_EQ(root.find("exponent")->asNumber(), -1500);
    EXPECT_TRUE(root.find("on")->asBoolean());
    EXPECT_EQ(root.find("off")->kind(), Kind::Boolean);
    // The fallback is true on purpose, so a false result must come from the file. The empty string
    // below is checked in the same way against "fallback".
    EXPECT_FALSE(root.find("off")->asBoolean(true));
    // The line breaks and indentation inside the data element are skipped, so the two pieces join
    // to "aGVsbG8=", which is hello.
    EXPECT_EQ(root.find("blob")->asData(), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(root.find("when")->kind(), Kind::Date);
    EXPECT_EQ(root.find("when")->asString(), "2020-01-02T03:04:05Z");
    EXPECT_EQ(root.find("empty")->asString("fallback"), "");
    EXPECT_EQ(root.find("raw")->asString(), "a<b>&c");
    EXPECT_EQ(root.find("missing"), nullptr);

    const auto& list = root.find("list")->asArray();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asNumber(), 1);
    ASSERT_NE(list[1].find("inner"), nullptr);
    EXPECT_EQ(list[1].find("inner")->kind(), Kind::Array);
    EXPECT_TRUE(list[1].find("inner")->asArray().empty());
    EXPECT_EQ(list[2].kind(), Kind::Dictionary);
}

TEST(Plist, NumbersReadAcrossKinds) {
    auto parsed = PlistValue::parse(
        "<plist><array><string> 12.5 </string><string>12px</string><true/>"
        "<integer>0x1F</integer><integer>-9223372036854775808</integer></array></plist>");
    ASSERT_TRUE(parsed);
    const auto& items = parsed->asArray();
    ASSERT_EQ(items.size(), 5u);
    // The fallback of -1 tells a failed reading from a real number. Spaces around 12.5 are
    // ignored, but 12px is refused as a whole instead of reading as 12, and true counts as 1.
    EXPECT_EQ(items[0].asNumber(-1), 12.5);
    EXPECT_EQ(items[1].asNumber(-1), -1);
    EXPECT_EQ(items[2].asNumber(-1), 1);
    EXPECT_EQ(items[3].asNumber(), 31);
    // The lowest 64-bit integer, -2^63, is a power of two, so a double holds it exactly and the
    // comparison needs no tolerance.
    EXPECT_EQ(items[4].asNumber(), -9223372036854775808.0);
}

// The plist element is optional; a lone value with whitespace around it is a complete document.
TEST(Plist, BareValueWithoutPlistElement) {
    auto parsed = PlistValue::parse("  <dict><key>a</key><real>1</real></dict>\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->find("a")->asNumber(), 1);
}

// The limit itself is allowed. Together with the deep nesting case of the malformed table, which
// is one level deeper, this fixes the exact boundary.
TEST(Plist, NestingUpToTheLimitParses) {
    std::string text;
    for (int i = 0; i < engine::maximumPlistDepth; ++i)
        text += "<array>";
    for (int i = 0; i < engine::maximumPlistDepth; ++i)
        text += "</array>";
    EXPECT_TRUE(PlistValue::parse(text));
}

TEST(Plist, MalformedDocumentsGiveNoValue) {
    std::string tooDeep;
    // Running through the limit inclusively opens one array more than is allowed. All are closed
    // again, so depth is the one thing wrong with the text.
    for (int i = 0; i <= engine::maximumPlistDepth; ++i)
        tooDeep += "<array>";
    for (int i = 0; i <= engine::maximumPlistDepth; ++i)
        tooDeep += "</array>";
    // A million unclosed containers: must fail fast, without recursion.
    std::string hugeOpen;
    for (int i = 0; i < 1000000; ++i)
        hugeOpen += "<dict>";
    // The explicit length of 18 keeps the zero bytes in the middle; without it the string would
    // stop at the first of them.
    const std::string junk("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);

    struct Case {
        const char* what;
        std::string text;
    };
    // Several rows sit right beside valid input. 9223372036854775808 is one above the largest
    // 64-bit integer, and "abcde" leaves one symbol over after a group of four, whose six bits
    // cannot fill a byte.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"whitespace only", "  \n "},
        {"binary junk", junk},
        {"text outside elements", "hello <dict/>"},
        {"truncated inside dict", "<plist><dict><key>a</key><real>1</real>"},
        {"truncated inside a tag", "<plist><dict><key>a</ke"},
        {"truncated leaf", "<plist><string>abc"},
        {"unclosed plist", "<plist><dict/>"},
        {"empty plist", "<plist></plist>"},
        {"two values in plist", "<plist><dict/><dict/></plist>"},
        {"two roots", "<dict/><dict/>"},
        {"wrong closing tag", "<plist><dict></array></plist>"},
        {"crossed nesting", "<plist><dict><array></dict></array></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><real>1</real></dict></plist>"},
        {"two keys in a row", "<plist><dict><key>a</key><key>b</key><real>1</real></dict></plist>"},
        {"key outside dict", "<plist><array><key>a</key></array></plist>"},
        {"element inside leaf", "<plist><string>a<b/>c</string></plist>"},
        {"bad integer", "<plist><integer>12a</integer></plist>"},
        {"integer out of range", "<plist><integer>9223372036854775808</integer></plist>"},
        {"empty integer", "<plist><integer/></plist>"},
        {"bad real", "<plist><real>1.2.3</real></plist>"},
        {"bad base64", "<plist><data>ab$d</data></plist>"},
        {"dangling base64 symbol", "<plist><data>abcde</data></plist>"},
        {"text inside true", "<plist><true>yes</true></plist>"},
        {"unknown element", "<plist><number>1</number></plist>"},
        {"unknown entity", "<plist><string>&nbsp;</string></plist>"},
        {"unterminated entity", "<plist><string>a &amp b</string></plist>"},
        {"null character reference", "<plist><string>&#0;</string></plist>"},
        {"unterminated comment", "<plist><!-- <dict/></plist>"},
        {"declaration after root", "<dict/><?xml version=\"1.0\"?>"},
        {"unterminated attribute", "<plist version=\"1.0><dict/></plist>"},
        {"deep nesting", tooDeep},
        {"a million open dicts", hugeOpen},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PlistValue::parse(c.text)) << c.what;
}

TEST(Plist, EveryTruncationOfARealFileGivesNoValue) {
    // Binary mode keeps the bytes as stored, with no line ending translation on any platform.
    std::ifstream file(std::string(ZESTORA_TEST_FIXTURES) + "/fx/sparkle.plist", std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    // The full text has to parse first. If the file could not be opened the text would be empty,
    // and the loop below would run no checks and pass.
    ASSERT_TRUE(PlistValue::parse(text));
    // Up to the end of the closing </plist> tag every cut is malformed.
    const size_t end = text.rfind('>') + 1;
    // The bound is exclusive because a cut at end holds the complete closing tag and is valid;
    // what follows it does not matter. Length 0 covers the empty document.
    for (size_t length = 0; length < end; ++length)
        EXPECT_FALSE(PlistValue::parse(std::string_view(text).substr(0, length))) << length;
}

TEST(Plist, Base64DecodesWithAndWithoutPadding) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // An empty text decodes to zero bytes, which differs from no value. "TQ" carries 12 bits, of
    // which the first 8 are 0x4D, the letter M, and the rest are dropped. Whitespace may split the
    // groups, but symbols after padding, a lone symbol and the '-' of the URL alphabet are
    // refused.
    const std::vector<Case> cases = {
        {"", std::string()},          {"TQ==", std::string("M")},
        {"TQ", std::string("M")},     {"TWE=", std::string("Ma")},
        {"TWFu", std::string("Man")}, {"TW\nFu\tTQ", std::string("ManM")},
        {"TWFu=TQ", std::nullopt},    {"T", std::nullopt},
        {"TW-u", std::nullopt},
    };
    for (const auto& c : cases) {
        auto decoded = engine::decodeBase64(c.text);
        // Both sides must agree on having a value before either is read, so the dereference of the
        // expected bytes below cannot hit an empty optional.
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << c.text;
        if (decoded) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
        }
    }
}

}  // namespace
