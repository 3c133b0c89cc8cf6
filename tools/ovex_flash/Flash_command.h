#pragma once

#include "tools/ovex_flash/Console_progress.h"
#include "tools/ovex_flash/Flash_options.h"
#include "tools/ovex_flash/Flash_session.h"
#include "tools/ovex_flash/Json_summary.h"
#include "tools/ovex_flash/Port_watch.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace ovex::flash_cli {

// One run of the program: the command the options name, its messages on standard error and its summary.
class Flash_command {
public:
    // err: where progress and messages go.
    Flash_command(const Flash_options& options, std::FILE* err, bool err_is_terminal);
    Flash_command(const Flash_command&) = delete;
    Flash_command& operator=(const Flash_command&) = delete;

    // The exit code (Exit_code).
    int run();
    // The summary object, complete once run has returned.
    std::string summary() const { return json_.str(); }
    // What the command prints on standard output besides the summary (the port list, the signal table).
    const std::string& listing() const { return listing_; }
    // Ends the port's watcher thread; one stuck in the system ends the program here with exit_code, as the
    // memory it uses must not be freed under it.
    void let_go_of_port(int exit_code);

private:
    int write_firmware();
    int verify_firmware();
    int read_config();
    int write_config();
    int list_ports();
    int read_signals();

    bool load(const T_segment& window, int& code);
    bool choose_port(int& code);
    bool connect(int& code);
    // Runs one pass and adds it to the summary; the exit code when it did not end well.
    enum class Operation { read, write, verify };
    std::optional<int> pass(Operation operation, const T_segment& window);
    void set_range(const T_segment& window);
    int fail(int code, const std::string& result, const std::string& message);
    int finish(int code, const std::string& result);
    void tell(const std::string& message);
    // After every tick once the controller has answered: tells at once of a port lost and of one back.
    void follow_port();

    const Flash_options& options_;
    std::FILE* err_;
    bool err_is_terminal_;
    Console_progress progress_;
    Flash_session session_;
    Json_object json_;
    std::string listing_;
    // Each operation's own figures, as JSON objects.
    std::string passes_;
    // "write and verify": the operations run, for the closing line.
    std::string passes_done_;
    std::string port_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    unsigned long blocks_ = 0;
    unsigned long long bytes_ = 0;
    Port_watch port_watch_;
    bool watching_ = false;
    // The operation running now ("write"), empty between them.
    std::string running_;
};

} // namespace ovex::flash_cli
