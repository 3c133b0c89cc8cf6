// "Write firmware" and "Verifi firmware" with a firmware file that does not load, and with the dialog
// cancelled, through the real main window against the simulated controller.
#include "tests/e2e/program_on_com7.h"

#include "tests/link/link_fakes.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace ovex::test {
namespace {

using Shown = Recording_message_box::Shown;

const Shown read_error_box{Message_kind::error, "File read error occurred!"};
// The controller's memory before each case: neither erased nor what any file holds.
constexpr std::uint8_t controller_fill = 0x00;

class Firmware_file_e2e : public Program_on_com7 {
protected:
    // A fatal assertion in the base set-up leaves only that function, so without this check the
    // connection would be tried on a half-built program.
    void SetUp() override {
        Program_on_com7::SetUp();
        if (!HasFatalFailure())
            connect_shown(trace);
    }

    Recording_trace trace;
};

enum class Answer { missing_file, bad_line_after_records, no_firmware, cancel };

// One click and its outcome: starts tells whether a transfer is running straight after it, and
// boxes lists the messages in the order they must appear.
struct Case {
    const char* name;
    QPushButton* TSDIAppForm::*button;
    Answer answer;
    bool starts;
    std::vector<Shown> boxes;
};

// A file that fails to load is neither written nor verified: half a file against the controller gives
// differences that are not there. The box says beneath its text which file and line failed.
TEST_F(Firmware_file_e2e, a_file_that_fails_to_load_is_never_written_nor_verified_and_cancel_starts_nothing) {
    // A configuration file: records only outside the firmware area.
    const std::string no_firmware = (dir / "config.s19").string();
    ASSERT_EQ(run_tool({"srec_cat", "-generate", "0x5000", "0x5100", "-constant", "0x42", "-o", no_firmware,
                        "-motorola"}),
              0);
    const Shown no_firmware_box{Message_kind::error,
                                "No firmware in " + no_firmware + ": it holds no data for 0xA000-0x3FFFF."};
    const Case cases[] = {
        {"write, missing file", &TSDIAppForm::wr_firmware_btn, Answer::missing_file, false, {read_error_box}},
        {"write, bad line after records",
         &TSDIAppForm::wr_firmware_btn,
         Answer::bad_line_after_records,
         false,
         {read_error_box}},
        {"write, no firmware in the file",
         &TSDIAppForm::wr_firmware_btn,
         Answer::no_firmware,
         false,
         {no_firmware_box}},
        {"write, cancelled", &TSDIAppForm::wr_firmware_btn, Answer::cancel, false, {}},
        {"verify, missing file",
         &TSDIAppForm::verifi_firmware_btn,
         Answer::missing_file,
         false,
         {read_error_box}},
        {"verify, bad line after records",
         &TSDIAppForm::verifi_firmware_btn,
         Answer::bad_line_after_records,
         false,
         {read_error_box}},
        {"verify, cancelled", &TSDIAppForm::verifi_firmware_btn, Answer::cancel, false, {}},
    };
    // Good records first: the load stops at the line after them, with those bytes in the image.
    const std::string loaded_part = firmware_file(firmware_bytes(0x100, 4), {"-intel"}, "part.hex");
    const std::string broken = (dir / "broken.hex").string();
    const std::string part = read_file(loaded_part);
    write_file(broken, part + "not a record\n");
    const std::string missing = (dir / "gone.hex").string();
    const std::string missing_detail = missing + ": cannot be read: " + std::strerror(ENOENT);
    const std::string broken_detail = broken + ": cannot be read: line " +
                                      std::to_string(std::count(part.begin(), part.end(), '\n') + 1) +
                                      ": not an Intel HEX or S-record line, or a damaged one";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.shown.clear();
        box.details.clear();
        auto memory = engine.bootloader().memory();
        std::fill(memory.begin(), memory.end(), controller_fill);
        const std::optional<QString> chosen =
            c.answer == Answer::cancel         ? std::nullopt
            : c.answer == Answer::missing_file ? std::optional<QString>(QString::fromStdString(missing))
            : c.answer == Answer::no_firmware  ? std::optional<QString>(QString::fromStdString(no_firmware))
                                               : std::optional<QString>(QString::fromStdString(broken));
        int dialogs = 0;
        form().set_dialog_runner([&](QFileDialog&) {
            ++dialogs;
            return chosen;
        });

        QTest::mouseClick(form().*c.button, Qt::LeftButton);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(busy(), c.starts);
        EXPECT_EQ(windows->progress_win.isVisible(), c.starts);
        ASSERT_TRUE(tick_until([&] { return !busy(); }, 1000));
        run_ticks(20);
        EXPECT_EQ(box.shown, c.boxes);
        if (c.boxes == std::vector<Shown>{read_error_box}) {
            EXPECT_EQ(box.details, std::vector<std::string>{
                                       c.answer == Answer::missing_file ? missing_detail : broken_detail});
        }
        EXPECT_EQ(controller_bytes(firmware_start, 0x400), Bytes(0x400, controller_fill))
            << "nothing written";
    }
}

} // namespace
} // namespace ovex::test
