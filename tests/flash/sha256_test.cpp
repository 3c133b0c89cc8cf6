/*
 * Checks the one-shot hash, the hash fed in pieces and the digest of a file against fixed digests
 * and against each other. The one-shot result for known texts comes first, as the other two tests
 * take that function as their reference.
 */
#include "flash/Sha256.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovex {
namespace {

std::string digest_text(const std::string& text) {
    return sha256_text(sha256(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The published test vectors, and lengths about the 56-byte edge where the length no longer fits the block.
TEST(Sha256, KnownDigests) {
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(digest_text(c.text), c.digest) << c.text.size() << " bytes";
}

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::vector<std::uint8_t> bytes(1000);
    // As 31 is odd, the values repeat only after 256 bytes, so neighbouring 64-byte blocks differ
    // and a block taken twice or out of order changes the digest.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31);
    const Sha256_digest whole = sha256(bytes.data(), bytes.size());
    for (const std::size_t piece : {1u, 7u, 63u, 64u, 65u, 333u}) {
        Sha256 hash;
        // The last piece is cut to what is left: with pieces of 333 bytes, three whole ones reach
        // 999 and the fourth holds one byte.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            hash.add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(hash.finish(), whole) << piece;
    }
}

TEST(Sha256, AFileIsReadWholeAndAMissingOneGivesNothing) {
    test::Temp_dir dir;
    // The content holds every value from 0 to 250, zero and line end bytes among them, so a read
    // that stops at a zero or translates line ends gives another size or digest.
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251);
    test::write_file(dir / "fw.hex", content);
    const std::optional<File_digest> digest = file_sha256(dir / "fw.hex");
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size, content.size());
    EXPECT_EQ(sha256_text(digest->digest), digest_text(content));
    EXPECT_FALSE(file_sha256(dir / "missing.hex"));
}

} // namespace
} // namespace ovex
