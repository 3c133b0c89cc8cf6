/*
 * Carries out one ovex-flash command from its options to its exit code. run picks the command;
 * those that move memory load or check their file first, then connect to the controller, then make
 * one or two passes over an address window, each pass being a transfer run by session_. Along the
 * way the results collect in json_, with the totals in blocks_, bytes_ and passes_, until finish
 * closes the summary. Failures go through fail, which tells the user and then calls finish, so a
 * helper that reports failure has already finished the command and its caller only returns the
 * code.
 */
#include "tools/ovex_flash/Flash_command.h"

#include "serial/Port_io.h"
#include "serial/Watcher_end.h"
#include "signals/System_error.h"
#include "tools/ovex_flash/Console.h"
#include "tools/ovex_flash/Exit_code.h"
#include "tools/ovex_flash/Interrupt.h"
#include "tools/ovex_flash/Port_listing.h"
#include "tools/ovex_flash/Settings_port.h"
#include "tools/ovex_flash/Signal_table.h"

#include "flash/Memory_windows.h"
#include "flash/Transfer_record.h"
#include "link/Protocol.h"
#include "signals/File_names.h"
#include "signals/Safe_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ovex::flash_cli {

namespace {

// The signal blocks: read request and reply.
constexpr std::uint8_t read_command(int block) {
    // Anything but 1 is taken as block 2; the callers pass only 1 and 2.
    return block == 1 ? command::block1_read : command::block2_read;
}
constexpr std::uint8_t reply_command(int block) {
    return block == 1 ? command::block1_answer : command::block2_answer;
}
// A missing reply is asked for again after the transfer's reply time, five times in all.
constexpr unsigned long signal_reply_ticks = 100;
// With 100 ticks to the second, as connect counts them, a silent controller costs about 5 s a
// block.
constexpr int signal_tries = 5;

// " by SIGTERM": what cancelled the transfer when it was not Ctrl-C.
std::string cause_text() {
    const std::string cause = interrupt_cause();
    return cause.empty() ? std::string() : " by " + cause;
}

// ": is a folder", ": cannot be written: Permission denied".
std::string unwritable_text(const std::error_code& why) {
    if (why == std::errc::is_a_directory)
        return ": is a folder, not a file";
    // An empty error code means no reason is known, and the text then stops after "cannot be
    // written".
    return ": cannot be written" + (why ? ": " + error_words(why) : std::string());
}

// "0x0000A000-0x0003FFFF"
std::string range_text(const T_segment& window) {
    // The end shown is the last address inside the window: a start of 0xA000 and a length of
    // 0x36000 give 0x3FFFF. The window must hold at least one byte, or the end would fall below
    // the start.
    return hex_address(window.first_start()) + "-" +
           hex_address(window.first_start() + window.first_length() - 1);
}

std::string seconds_text(std::chrono::steady_clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

} // namespace

// With --quiet the progress gets a null stream and draws nothing, while err_ is kept, so tell
// still prints errors and news of the port. The progress and the session ask the same question to
// learn of a cancel.
Flash_command::Flash_command(const Flash_options& options, std::FILE* err, bool err_is_terminal)
    : options_(options), err_(err), err_is_terminal_(err_is_terminal),
      progress_(options.quiet ? nullptr : err, err_is_terminal, [] { return interrupt_requested(); }),
      session_(progress_, options.protocol2, [] { return interrupt_requested(); }) {
    // The callback holds this object's address, so the object must stay where it was constructed
    // for as long as the session ticks.
    session_.after_tick = [this] { follow_port(); };
}

// The command's word is put into json_ before any work, so a summary of a failed command names it
// too.
int Flash_command::run() {
    json_.text("command", command_word(options_.command));
    switch (options_.command) {
    case Command::write:
        return write_firmware();
    case Command::verify:
        return verify_firmware();
    case Command::read_config:
        return read_config();
    case Command::write_config:
        return write_config();
    case Command::ports:
        return list_ports();
    case Command::signals:
        return read_signals();
    case Command::none:
        break;
    }
    return fail(usage_error, "usage-error", "no command given");
}

void Flash_command::tell(const std::string& message) {
    write_text(err_, "ovex-flash: " + message + "\n");
    std::fflush(err_);
}

// Runs after the session's ticks, also in the middle of a transfer, and tells the user when the
// port goes away or comes back. It does nothing until connect has succeeded and set watching_.
void Flash_command::follow_port() {
    if (!watching_)
        return;
    const Port_look look{session_.port.lost(), session_.link.port_opens, session_.tally.received};
    const Port_turn turn = port_watch_.follow(look);
    if (turn == Port_turn::none)
        return;
    // A progress line being redrawn in place is left as it stands.
    const std::string line_end = err_is_terminal_ && !options_.quiet && !running_.empty() ? "\n" : "";
    if (turn == Port_turn::lost) {
        // running_ is empty between passes and for the signals command; the message then leaves
        // out the operation, the address and the percentage, which would have no meaning there.
        const std::string where = running_.empty() ? std::string()
                                                   : " at " + hex_address(progress_.position()) + " (" +
                                                         std::to_string(progress_.percent_done()) + " %)";
        // Ends the progress line standing on the terminal so that the message starts on its own
        // line. line_end is empty when no such line is being drawn.
        write_text(err_, line_end);
        tell((running_.empty() ? std::string() : running_ + ": ") + "the port " + port_ + " was lost" +
             where + "; waiting for it to come back");
        return;
    }
    write_text(err_, line_end);
    tell(port_ + " reopened and the controller answers" +
         (running_.empty() ? std::string() : ": the " + running_ + " goes on"));
}

// Returns finish's code, so a caller can report and return in one statement. The message goes to
// standard error and into the summary alike.
int Flash_command::fail(int code, const std::string& result, const std::string& message) {
    tell(message);
    json_.text("message", message);
    return finish(code, result);
}

// Each command ends here once, directly or through fail, and the closing fields are added to json_
// at this point. It returns code unchanged.
int Flash_command::finish(int code, const std::string& result) {
    const auto elapsed = std::chrono::steady_clock::now() - started_;
    json_.integer("blocks", static_cast<long long>(blocks_));
    json_.integer("bytes", static_cast<long long>(bytes_));
    json_.number("seconds", std::chrono::duration<double>(elapsed).count());
    json_.integer("ticks", static_cast<long long>(session_.ticks()));
    // The watch is started only by a successful connect; without one there is no count to give,
    // and the field is left out.
    if (watching_)
        json_.integer("reconnects", port_watch_.reconnects());
    // passes_ holds finished objects joined by commas, so brackets are all it needs to become an
    // array.
    if (!passes_.empty())
        json_.raw("passes", "[" + passes_ + "]");
    json_.text("result", result);
    json_.integer("exit_code", code);
    // The progress line has been redrawn in place; what it all came to is said once, on a line of its own,
    // and always when the port was lost and reopened under it.
    const std::string reopened = reconnect_text(watching_ ? port_watch_.reconnects() : 0);
    // A write with its verify reads like "write and verify app.hex on COM3: ok, 12.3 s". Commands
    // that made no pass, such as ports and signals, have an empty passes_done_ and get no such
    // line, and --quiet drops it even after a reconnect.
    if ((err_is_terminal_ || !reopened.empty()) && !options_.quiet && !passes_done_.empty())
        tell(passes_done_ + " " + options_.file + " on " + port_ + ": " + result + ", " +
             seconds_text(elapsed) + reopened);
    return code;
}

void Flash_command::let_go_of_port(int exit_code) {
    end_watcher_or_exit(session_.port.watcher(), "ovex-flash", exit_code);
}

// The end is inclusive, as in range_text. The object goes in raw because it is already JSON; as
// text it would become a quoted string.
void Flash_command::set_range(const T_segment& window) {
    Json_object range;
    range.text("start", hex_address(window.first_start()));
    range.text("end", hex_address(window.first_start() + window.first_length() - 1));
    json_.raw("range", range.str());
}

// Clears the image and loads the file into the window, by the window's own rule: a file with nothing for
// the window would write the controller's area erased.
bool Flash_command::load(const T_segment& window, int& code) {
    // The file's name is recorded before it is opened, so a summary of a file error has it. code
    // is written only when the result is false.
    json_.text("file", options_.file);
    std::error_code ignored;
    // Asked first so that a folder gets its own message. If the question itself fails,
    // is_directory answers false and load_window below meets the trouble and reports it.
    if (std::filesystem::is_directory(path_of_utf8(options_.file), ignored)) {
        code = fail(file_failed, "file-error", options_.file + ": is a folder, not a file");
        return false;
    }
    const Window_load_result loaded = load_window(session_.flash, path_of_utf8(options_.file), window);
    switch (loaded.result) {
    case Window_load::loaded:
        return true;
    case Window_load::unreadable:
        code = fail(file_failed, "file-error", load_failure_text(options_.file, loaded.load));
        return false;
    case Window_load::no_data:
        break;
    }
    code = fail(file_failed, "file-error", options_.file + ": holds no data for " + range_text(window));
    return false;
}

// Takes the port from --port, else from the terminal's settings file. A settings file that names
// no port, or an empty one, leaves port_ empty and ends in a usage error.
bool Flash_command::choose_port(int& code) {
    port_ = options_.port;
    if (port_.empty()) {
        const Settings_place settings = terminal_settings();
        if (const std::optional<std::string> named = settings_port(settings))
            port_ = *named;
        if (port_.empty()) {
            // Without a known settings file the message says where one would be looked for, so the
            // user can still act on it.
            const std::string where = settings.file.empty()
                                          ? std::string(settings_file_name) + " beside the program"
                                          : utf8_text(settings.file);
            code = fail(usage_error, "usage-error",
                        "no port: give --port COMn, or name one as com in section [com] of " + where);
            return false;
        }
    }
    json_.text("port", port_);
    return true;
}

// On false, code holds the exit code and the summary is already finished. On true, the controller
// has answered and the port is being watched.
bool Flash_command::connect(int& code) {
    if (!choose_port(code))
        return false;
    const std::string device = port_device_path(port_);
    // The device is shown beside the name only when it tells something new, so a port given by its
    // device path is not printed twice.
    const std::string where = device.empty() || device == port_ ? port_ : port_ + " (" + device + ")";
    switch (session_.connect(port_)) {
    case Connect_result::connected:
        // The watch starts from the state as it stands after connecting, so the opening just made
        // is its starting point. watching_ is set after it, because follow_port uses the watch as
        // soon as that flag is true.
        port_watch_.start({session_.port.lost(), session_.link.port_opens, session_.tally.received});
        watching_ = true;
        return true;
    case Connect_result::absent:
        code = fail(port_failed, "port-error", where + ": no such port is present");
        return false;
    case Connect_result::not_listed:
        code = fail(port_failed, "port-error", where + ": present, but not among the first 20 ports");
        return false;
    case Connect_result::cannot_open:
        code = fail(port_failed, "port-error",
                    where + ": cannot be opened (in use by another program, or no access to the device)");
        return false;
    case Connect_result::no_answer:
        // The port did open here, so this counts as an aborted transfer, exit code 2, and not as a
        // port failure, 4. Dividing by 100 turns ticks into seconds.
        code = fail(transfer_aborted, "aborted",
                    session_.port_lost() ? "the port " + port_ + " was lost before the controller answered"
                                         : port_ + ": the controller did not answer within " +
                                               std::to_string(Flash_session::answer_ticks / 100) + " s");
        return false;
    case Connect_result::interrupted:
        // Gives 130 for Ctrl-C and 129 or 143 for SIGHUP or SIGTERM, so a script can tell them
        // apart.
        code = fail(interrupt_exit_code(), "cancelled",
                    port_ + ": cancelled before the controller answered" + cause_text());
        return false;
    }
    return false;
}

// Runs one operation over the window and adds its figures to the summary. An empty result means it
// went through and the command may go on; a value is the final exit code, with the failure already
// told and the summary finished.
std::optional<int> Flash_command::pass(Operation operation, const T_segment& window) {
    const std::string label = operation == Operation::read    ? "read"
                              : operation == Operation::write ? "write"
                                                              : "verify";
    // Added before the transfer runs, so the closing line also names a pass that failed. After a
    // write and its verify it reads "write and verify".
    passes_done_ += (passes_done_.empty() ? "" : " and ") + label;
    // The session counts ticks over its whole life, connecting included; the difference belongs to
    // this pass alone.
    const unsigned long ticks_before = session_.ticks();
    const auto started = std::chrono::steady_clock::now();
    // Set just for the length of the run. follow_port, called from the ticks inside it, reads it
    // to name the operation and to know that a progress line may be on the screen.
    running_ = label;
    const Transfer_end end = session_.run(
        [&](Block_transfer& transfer) {
            if (operation == Operation::write)
                transfer.mcu_write(window);
            else if (operation == Operation::verify)
                transfer.mcu_verify(window);
            else
                transfer.mcu_read(window);
        },
        window, label);
    running_.clear();
    const Transfer_outcome& outcome = session_.outcome();
    // Blocks the controller answered: after an abort the one left unanswered is not among them.
    blocks_ += outcome.blocks;
    Json_object pass;
    pass.text("operation", label);
    pass.integer("blocks", outcome.blocks);
    pass.integer("ticks", static_cast<long long>(session_.ticks() - ticks_before));
    pass.number("seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    // Recorded before the outcome is looked at, so a pass that was aborted or cancelled appears in
    // the summary with the blocks it managed.
    passes_ += (passes_.empty() ? "" : ",") + pass.str();
    const std::uint32_t stopped = outcome.stopped_at;
    const std::string at = hex_address(stopped);
    const std::string percent = std::to_string(outcome.percent);
    switch (end) {
    case Transfer_end::done:
        bytes_ += window.first_length();
        return std::nullopt;
    case Transfer_end::differs: {
        // A difference still counts the whole window as covered, unlike an abort or a cancel; only
        // the first differing address and its two bytes are reported.
        bytes_ += window.first_length();
        const std::string differs = "verify: the controller on " + port_ + " differs from " + options_.file;
        char bytes_text[64];
        std::snprintf(bytes_text, sizeof bytes_text, " (file %02X, controller %02X)",
                      unsigned{outcome.file_byte}, unsigned{outcome.controller_byte});
        json_.text("first_difference", hex_address(outcome.first_difference));
        return fail(verify_differs, "differs",
                    differs + ", first at " + hex_address(outcome.first_difference) + bytes_text);
    }
    case Transfer_end::aborted:
        // stopped is the first address not done, so the difference is the bytes finished: a window
        // from 0xA000 stopped at 0xA300 gives 0x300, which is 768 bytes or three blocks of 256.
        bytes_ += stopped - window.first_start();
        json_.text("stopped_at", at);
        return fail(transfer_aborted, "aborted",
                    label + " aborted at " + at + " (" + percent + " %): " +
                        (session_.port_lost() ? "the port " + port_ + " was lost"
                                              : "the controller on " + port_ + " did not answer"));
    case Transfer_end::cancelled:
        bytes_ += stopped - window.first_start();
        json_.text("stopped_at", at);
        return fail(interrupt_exit_code(), "cancelled",
                    label + " cancelled at " + at + " (" + percent + " %)" + cause_text());
    }
    return std::nullopt;
}

// The file is loaded before the port is opened, so a bad file ends the command without touching
// the controller.
int Flash_command::write_firmware() {
    int code = done;
    if (!load(firmware_area, code))
        return code;
    // The window is worked out from the loaded image, so this has to come after load. The same
    // window then serves the summary, the write and the verify.
    const T_segment window = firmware_window(session_.flash);
    set_range(window);
    if (!connect(code))
        return code;
    if (const std::optional<int> failed = pass(Operation::write, window))
        return *failed;
    // The verify compares with the image still in memory over the same connection; the file is not
    // read again. A difference ends the command with exit code 1 although the write itself went
    // through.
    if (options_.verify_after_write) {
        if (const std::optional<int> failed = pass(Operation::verify, window))
            return *failed;
    }
    return finish(done, "ok");
}

int Flash_command::verify_firmware() {
    int code = done;
    if (!load(firmware_area, code))
        return code;
    // Found by the same rule as in write_firmware, so a later verify of the same file covers the
    // addresses that its write covered.
    const T_segment window = firmware_window(session_.flash);
    set_range(window);
    if (!connect(code))
        return code;
    if (const std::optional<int> failed = pass(Operation::verify, window))
        return *failed;
    return finish(done, "ok");
}

int Flash_command::read_config() {
    int code = done;
    json_.text("file", options_.file);
    set_range(configuration_window);
    const std::filesystem::path file = path_of_utf8(options_.file);
    // A target that will be refused is told before the controller is read for nothing.
    if (const std::error_code refused = replace_refusal(file))
        return fail(file_failed, "file-error", options_.file + unwritable_text(refused));
    if (!connect(code))
        return code;
    // The image is emptied first so that what is saved comes from this read alone.
    session_.flash.clear();
    if (const std::optional<int> failed = pass(Operation::read, configuration_window))
        return *failed;
    // Only a whole read is saved: an earlier file is never replaced by a part.
    std::error_code why;
    // The target was tested before connecting, but it can still fail now, with a disk that has
    // filled up for example, so the save reports its own reason.
    if (!session_.flash.save_file(file, configuration_window, why))
        return fail(file_failed, "file-error", options_.file + unwritable_text(why));
    return finish(done, "ok");
}

// Works on the fixed configuration window, not one fitted to the file, so the whole window is sent
// even where the file holds only part of it. No verify follows, whatever verify_after_write says.
int Flash_command::write_config() {
    int code = done;
    if (!load(configuration_window, code))
        return code;
    set_range(configuration_window);
    if (!connect(code))
        return code;
    if (const std::optional<int> failed = pass(Operation::write, configuration_window))
        return *failed;
    return finish(done, "ok");
}

// Opens no port, so watching_ stays false and the summary has no reconnects. An empty list is
// still a success with exit code 0.
int Flash_command::list_ports() {
    session_.port.clear_port_list();
    session_.port.build_port_list();
    Port_listing listing;
    session_.port.fill_list_control(listing);
    // With --json the object stands alone on standard output, for a reader that parses it whole.
    if (!options_.json)
        listing_ = port_lines(listing.items, port_device_path);
    json_.raw("ports", port_json(listing.items, port_device_path));
    return finish(done, "ok");
}

// Asks for the two signal blocks in turn and needs both before it shows anything. A controller
// that stays silent is given 2 blocks of 5 tries of 100 ticks, 1000 ticks in all.
int Flash_command::read_signals() {
    int code = done;
    if (!connect(code))
        return code;
    Signal_values values;
    bool got[2] = {false, false};
    // Handed to each tick to look at the link's current frame. It checks for both blocks whichever
    // was asked for, so a late answer to an earlier request still counts.
    const auto take = [&] {
        for (const int block : {1, 2}) {
            // The length must match exactly; a shorter frame would leave some of the block's
            // signals unfilled.
            if (session_.link.command_number() != reply_command(block) ||
                session_.link.data_length() != static_cast<std::uint32_t>(block_bytes(block)))
                continue;
            // Records are 4 bytes each, so record 3 starts at byte 12. block_first moves the index
            // on so that the second block's records land after those of the first.
            for (int k = 0; k < block_count(block); ++k) {
                std::uint8_t bytes[4]{};
                session_.link.read_data(bytes, static_cast<std::uint32_t>(4 * k), 4);
                values[static_cast<std::size_t>(block_first(block) + k)] = T_signal::from_bytes(bytes);
            }
            // Set once the whole block is stored. An answer that comes twice only overwrites the
            // values with newer ones.
            got[block - 1] = true;
        }
    };
    // One request at a time: the port takes one block while the last is still being written and drops the
    // next, which would then wait out its reply time.
    for (const int block : {1, 2}) {
        // Stops as soon as the block is in. If block 2 has already come while block 1 was awaited,
        // no request for it is sent.
        for (int attempt = 0; attempt < signal_tries && !got[block - 1]; ++attempt) {
            session_.link.send_frame(read_command(block), nullptr, 0);
            for (unsigned long waited = 0; waited < signal_reply_ticks && !got[block - 1]; ++waited) {
                // Asked before each tick, so a cancel is noticed within one tick and not after the
                // full reply time.
                if (interrupt_requested())
                    return fail(interrupt_exit_code(), "cancelled", "signals: cancelled" + cause_text());
                session_.tick(take);
            }
        }
    }
    // One block alone is treated as a failure, since the rows below would show the other block's
    // signals with values that were never received.
    if (!(got[0] && got[1]))
        return fail(transfer_aborted, "aborted",
                    session_.port_lost() ? "signals: the port " + port_ + " was lost"
                                         : "signals: the controller on " + port_ + " did not send them");
    const std::vector<Signal_row> rows = signal_rows(values, options_.german);
    // --json takes precedence over --csv: the rows then go into the summary object and listing_
    // stays empty.
    if (options_.json)
        json_.raw("signals", signal_json(rows));
    else
        listing_ = options_.csv ? signal_csv(rows) : signal_table(rows, options_.german);
    return finish(done, "ok");
}

} // namespace ovex::flash_cli
