// Lines of an image file into both line codecs, one after the other as a load offers them, so the Intel
// HEX upper address carries over. Whatever a codec accepts must keep its data inside its decoded bytes, and
// an accepted S3 record written out again must read back the same.

#include "flash/T_ihex_line.h"
#include "flash/T_srec_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

class Silent_box final : public ovex::Message_box {
public:
    void show(ovex::Message_kind, const std::string&) override {}
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "line_fuzz: %s\n", what);
    std::abort();
}

void check_srec(const ovex::T_srec_line& srec) {
    if (!srec.valid)
        return;
    if (srec.check_index >= ovex::T_srec_line::capacity)
        fail("S-record checksum outside its bytes");
    if (!srec.has_data())
        return;
    const std::uint32_t start = static_cast<std::uint32_t>(srec.data() - srec.bytes.data());
    if (start + srec.data_count != srec.check_index)
        fail("S-record data do not end at the checksum");
    if (srec.kind != '3' || srec.data_count == 0 || srec.data_count > 250)
        return;
    const std::string written = ovex::T_srec_line::write_line(srec.data(), srec.address, srec.data_count);
    ovex::T_srec_line again;
    if (!again.parse(written) || again.address != srec.address || again.data_count != srec.data_count ||
        !std::equal(srec.data(), srec.data() + srec.data_count, again.data()))
        fail("an S3 record written out does not read back the same");
}

void check_ihex(const ovex::T_ihex_line& ihex) {
    if (!ihex.valid)
        return;
    if (ihex.decoded == 0 || ihex.decoded > ovex::T_ihex_line::capacity)
        fail("Intel HEX record with an impossible pair count");
    if (ihex.has_data() && ovex::T_ihex_line::data_at + ihex.data_count + 1 > ihex.decoded)
        fail("Intel HEX data reach past the decoded pairs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    static Silent_box box;
    ovex::T_ihex_line ihex(box);
    ovex::T_srec_line srec;
    std::string_view rest(reinterpret_cast<const char*>(input), size);
    while (!rest.empty()) {
        const std::size_t feed = rest.find('\n');
        const std::string_view line = rest.substr(0, feed);
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
        srec.parse(line);
        check_srec(srec);
        ihex.parse(line);
        check_ihex(ihex);
    }
    return 0;
}
