// The summary's strings are JSON in UTF-8 whatever bytes a file name brings.
#include "tools/ovex_flash/Json_summary.h"

#include <gtest/gtest.h>

namespace ovex::flash_cli {
namespace {

// The json member is the whole expected result, with its enclosing quotes; what only labels a
// failure.
struct Json_case {
    const char* what;
    std::string text;
    std::string json;
};

// U+FFFD, the replacement character, encoded in UTF-8.
const std::string replacement = "\xEF\xBF\xBD";

TEST(Json_text, UTF8PassesEscapesAreMadeAndEveryOtherByteBecomesTheReplacementCharacter) {
    // Each bad byte is replaced on its own, not each broken character: E2 82 before an A gives two
    // replacements and the A survives, and F4 90 80 80 gives four. In that row the literal is
    // split before the A because a hex escape takes in every hex digit that follows it.
    const Json_case cases[] = {
        {"plain", "fw.hex", "\"fw.hex\""},
        {"quote, backslash, control", "C:\\a\"b\tc", "\"C:\\\\a\\\"b\\u0009c\""},
        {"Czech letters",
         "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88.hex",
         "\"P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88.hex\""},
        {"Cyrillic and a four-byte character", "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xF0\x9F\x94\xA5",
         "\"\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xF0\x9F\x94\xA5\""},
        {"the largest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        // "Příliš" in code page 1250: ř, í and š are single bytes that start or continue nothing.
        {"code page 1250 bytes", "P\xF8\xEDli\xB9",
         "\"P" + replacement + replacement + "li" + replacement + "\""},
        {"a stray continuation byte", "a\x80z", "\"a" + replacement + "z\""},
        {"a character cut at the end", "ab\xC5", "\"ab" + replacement + "\""},
        {"a character cut by an ASCII byte",
         "\xE2\x82"
         "A",
         "\"" + replacement + replacement + "A\""},
        {"an overlong slash", "\xC0\xAF", "\"" + replacement + replacement + "\""},
        {"an overlong three-byte form", "\xE0\x80\xAF",
         "\"" + replacement + replacement + replacement + "\""},
        {"a UTF-16 surrogate", "\xED\xA0\x80", "\"" + replacement + replacement + replacement + "\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80",
         "\"" + replacement + replacement + replacement + replacement + "\""},
        {"bytes that never occur", "\xFE\xFF", "\"" + replacement + replacement + "\""},
    };
    for (const Json_case& c : cases)
        EXPECT_EQ(json_string(c.text), c.json) << c.what;
}

TEST(Json_text, ObjectFieldsCarryTheSameRule) {
    Json_object summary;
    // No UTF-8 character contains the byte F8, so it is replaced within the field, while the text
    // around it stays. The fields come out in the order of the calls, and the integer stands
    // without quotes.
    summary.text("file", "fw\xF8.hex");
    summary.integer("exit_code", 3);
    EXPECT_EQ(summary.str(), "{\"file\":\"fw" + replacement + ".hex\",\"exit_code\":3}");
}

} // namespace
} // namespace ovex::flash_cli
