/*
 * Looks texts up by index through msg_text: a used entry must come back exactly, blanks and
 * ampersands included, and an index without a text must give an empty one.
 */
#include "signals/Messages.h"

#include <gtest/gtest.h>

namespace ovex {
namespace {

TEST(MsgText, EntriesKeepTheirBlanksAndAccelerators) {
    struct Case {
        std::uint16_t index;
        std::string_view text;
    };
    const Case cases[] = {
        {0, "File read error occurred!"},
        {4, "    <unknown>"},
        {5, "Disco&nnect "},
        {8, "C&onnect &ISP "},
        {12, "Receive-only"},
        {13, "Terminal"},
        {15, "Unimplemented feature in the INTEL HEX file!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msg_text(c.index), c.text) << "entry " << c.index;
}

TEST(MsgText, EmptyAndOutOfRangeEntriesGiveEmptyText) {
    // 16 directly follows the highest entry checked above, and 65535 is the largest index the type
    // can hold.
    for (std::uint16_t index : {16, 50, 99, 100, 1000, 65535})
        EXPECT_TRUE(msg_text(index).empty()) << "entry " << index;
}

} // namespace
} // namespace ovex
