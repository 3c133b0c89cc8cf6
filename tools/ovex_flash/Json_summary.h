#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovex::flash_cli {

// One JSON object, written field by field in the order given.
class Json_object {
public:
    void text(std::string_view name, std::string_view value);
    void number(std::string_view name, double value);
    void integer(std::string_view name, long long value);
    // A value already in JSON (an array or object built elsewhere).
    void raw(std::string_view name, std::string_view json);
    std::string str() const { return "{" + body_ + "}"; }

private:
    void name(std::string_view name);
    std::string body_;
};

// A JSON string literal, quotes included, always valid UTF-8: UTF-8 characters pass as they are, and each
// byte that belongs to none becomes U+FFFD.
std::string json_string(std::string_view text);
// "0x0000A000"
std::string hex_address(std::uint32_t address);

} // namespace ovex::flash_cli
