#pragma once

#include "app/Rudi1zed.h"
#include "app/Service_payloads.h"
#include "flash/Transfer_report.h"
#include "log/Message_box.h"
#include "log/Port_history.h"
#include "log/Program_notes.h"
#include "log/Visit_record.h"
#include "log/Visit_report.h"
#include "signals/Signal_forces.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

class QLabel;

namespace ovex {

class TSDIAppForm;

// Now, as the visit record and the log's time stamps count it.
Log_time log_time_now();

// The main window's share of the visit: it turns what the window does into entries of the visit record,
// keeps every configuration read whole as a backup, says on a first start where the port is chosen, and
// writes the service report. The window holds it and calls it where things happen.
class Visit_keeper final : private Program_notes {
public:
    // Both must outlive the keeper.
    Visit_keeper(Rudi1zed& service, TSDIAppForm& form);
    Visit_keeper(const Visit_keeper&) = delete;
    Visit_keeper& operator=(const Visit_keeper&) = delete;

    Visit_record& record() { return record_; }

    // Every service tick: the port's news, and the first-start hint.
    void follow_port(const Port_view& view, const Port_news& news);
    // After a signal reply was taken into the display.
    void signals_taken();
    // A transfer the window started has ended; image_file is what the image came from (empty after a read).
    void transfer_ended(const Transfer_outcome& outcome, const char* subject, const QString& image_file);
    // A configuration read whole from the controller is in the image: kept as a backup at once.
    void configuration_read_whole();
    // The same for a read that filled a buffer of its own (a compare).
    void configuration_read_whole(std::span<const std::uint8_t> window);
    // A compare's read has ended, whole or not; a whole one is kept like any other.
    void compare_read_ended(const Transfer_outcome& outcome, std::span<const std::uint8_t> window);

    enum class File_action : std::uint8_t { configuration_load, configuration_save, firmware_load };
    void file_done(File_action action, const QString& file, bool ok);

    // The service and debug commands as they were sent. The Wi-Fi key is never handed in.
    void wifi_sent(const QString& ssid, const QString& security);
    void clock_sent(const Local_time& sent);
    void sensor_detection_sent(Sensor_target target);
    void protocol2_set(bool on);
    void debug_sent(std::uint8_t command, const std::uint8_t* data, std::uint32_t length);
    void box_shown(Message_kind kind, const std::string& text, const std::string& detail);
    void compare_made(const Visit_compare& compare);

    // What the controller's replies confirmed of the forces: a force with the technician's value, a release,
    // a force it holds on its own and the end of such a force.
    void force_confirmed(const Force_news& news);

    // The report as HTML, in the window's language.
    std::string report_html(const std::string& technician, const std::string& site) const;
    // Writes the report as a PDF at pdf and as HTML beside it (same name, ".html"), and records that it did.
    // The error, empty when both were written.
    std::string write_report(const QString& pdf, const std::string& technician, const std::string& site);

    // The port as the entries name it, the adapter's description of it, and the controller's text.
    std::string port_name() const;
    std::string adapter_of(const std::string& port) const;
    std::string identity() const { return identity_; }

    // Shown in the status bar on a first start while no port is chosen.
    QLabel* first_start_hint = nullptr;
    void set_language(bool german);
    // The status bar's word on a backup or a report, for a while; tip: the whole file name or the reason.
    QLabel* visit_note = nullptr;
    static constexpr int note_ms = 15000;
    void show_note(const QString& text, const QString& tip);

private:
    void note(std::string_view text) override;
    void record(std::string_view text) override;
    void add(Visit_event event);
    void keep_backup(std::span<const std::uint8_t> window);
    void follow_hint(const Port_view& view);
    Report_facts report_facts(const std::string& technician, const std::string& site) const;

    Rudi1zed& service_;
    TSDIAppForm& form_;
    Visit_record record_;
    std::string identity_;
    std::string echo_; // the echo identity_ was converted from, in the system's 8-bit encoding
    std::optional<std::pair<std::string, std::int16_t>> controller_told_;
    bool backup_failure_told_ = false;
    std::optional<bool> hint_shown_;
    QTimer note_timer_;
};

} // namespace ovex
