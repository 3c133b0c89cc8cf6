#pragma once

#include "app/Counter_box.h"
#include "app/File_folders.h"
#include "app/Port_combo.h"
#include "app/Rudi1zed.h"
#include "app/Service_payloads.h"
#include "app/Signal_service.h"
#include "app/Tick_boxes.h"
#include "app/Visit_commands.h"
#include "app/Visit_keeper.h"
#include "flash/Transfer_report.h"
#include "link/Frame_counter.h"
#include "log/Message_box.h"
#include "log/Port_history.h"
#include "log/Program_notes.h"
#include "signals/Signal_recorder.h"
#include "signals/Trend_store.h"
#include "signals/Tsignalypc.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QToolBar;

namespace ovex {

class Trend_view;
class Tprogress_win;

// The main window: port choice and status, configuration file commands, the German switch, the live signal
// display, the service commands, the template File/Edit/Help actions and the 10 ms timer that drives the
// service tick.
class TSDIAppForm final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int client_width = 1216;
    static constexpr int client_height = 700;
    // The status bar's designed top edge: it is the designed area's last 19 pixels.
    static constexpr int status_bar_top = 681;

    // All three must outlive the window.
    TSDIAppForm(Rudi1zed& service, Signal_service& signal_service, Message_box& box,
                QWidget* parent = nullptr);
    // The window serves the live signals itself (SDIMAIN_signals.cpp).
    TSDIAppForm(Rudi1zed& service, Message_box& box, QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    // Shows a file dialog as it is set up and gives the chosen file, or nothing when it was cancelled. The
    // program runs the dialog modally; tests answer it themselves.
    using Dialog_runner = std::function<std::optional<QString>(QFileDialog&)>;
    void set_dialog_runner(Dialog_runner runner) { run_dialog_ = std::move(runner); }
    static std::optional<QString> run_modal(QFileDialog& dialog);
    // A dialog of the window's additions, run as the window runs its own.
    std::optional<QString> run_dialog(QFileDialog& dialog) { return run_dialog_(dialog); }

    // Where the window's own lines go: why the port does not open, and the session record of port and
    // transfers (SDIMAIN_record.cpp). Must outlive the window; null drops them.
    void set_notes(Program_notes* notes) { notes_ = notes; }

    Program_notes* notes() const { return notes_; }

    // What "Open Logs Folder" does; the terminal window knows the folder.
    void set_logs_folder_command(std::function<void()> command) { open_logs_folder_ = std::move(command); }

    // Boxes asked for during Timer1Timer wait in it until the tick has returned; null: none wait.
    void set_tick_boxes(Tick_boxes* boxes) { tick_boxes_ = boxes; }

    // Asks a question with several answers and gives the button chosen, or null when the box was closed
    // without one. The program runs the box modally; tests answer it themselves.
    using Question_runner = std::function<QAbstractButton*(QMessageBox&)>;
    void set_question_runner(Question_runner runner) { ask_ = std::move(runner); }
    static QAbstractButton* ask_modal(QMessageBox& box);

    // The block transfer's progress window: a close during a transfer reads its percentage and cancels the
    // transfer as its Cancel button does. Null: none.
    void set_progress_window(Tprogress_win* window) { progress_window_ = window; }

    // The system asks the program to end (SIGTERM, the session ending): as a close, without a question, a
    // transfer is cancelled and what this program forced is released as far as the link allows. Once that
    // has settled in the ticks, the next close is accepted.
    void end_by_system();
    bool end_settled() const { return ending_.settled; }
    // The window has closed, and the program ends.
    bool ended() const { return ended_; }

    // Shown modally by HelpAbout1Execute.
    void set_about_box(QDialog* box) { about_box_ = box; }
    bool german() const { return german_; }

    // The `test` box, where the link shows its received-frame counter.
    Frame_counter& frame_counter() { return *counter_box_; }

    // The service tick.
    void Timer1Timer();

    // Live signals (SDIMAIN_signals.cpp).
    std::uint16_t tick_count = 0;
    Tsignalypc signal_display;
    // The periodic request for signal block 1 or 2.
    void exchange_block(int block);
    // Stores the signal block that waits into the display.
    void take_block();

    // The PC's local time for "set time"; tests hand in their own.
    using Clock = std::function<Local_time()>;
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    static Local_time local_clock();

    // Told by the block transfer when one ends (SDIMAIN_transfer.cpp).
    Transfer_observer& transfer_observer() { return transfer_status_; }
    // Past this many ticks without a signal reply while the window polls, the status bar says so.
    static constexpr std::uint32_t silence_ticks = 200;

    QToolBar* ToolBar1;
    QFrame* Panel2;
    QLabel* LbComunication;
    QComboBox* com_number;
    QLabel* stav_portu;
    QPushButton* wr_firmware_btn;
    QPushButton* verifi_firmware_btn;
    QPushButton* config_cti_miv;
    QPushButton* config_pis_miv;
    QPushButton* config_cti_soubor;
    QPushButton* config_pis_soubor;
    QLineEdit* test;
    QPushButton* Button1;
    QLabel* schema;
    QLabel* wifi_ssid_txt;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* wifi_SSID;
    QLineEdit* wifi_key;
    QLineEdit* wifi_IP;
    QComboBox* wifi_security;
    QPushButton* wifi_write_btn;
    QCheckBox* nemecke_texty;
    QCheckBox* protokol2;
    QPushButton* sensor_detection;
    QPushButton* sensor_detection_int1;
    QPushButton* sensor_detection_int2;
    QPushButton* sensor_detection_ext;
    QStatusBar* StatusBar;
    // The designed controls (all but the status bar), scrolled in a window smaller than designed.
    QScrollArea* controls_view;
    QWidget* client_area() const;
    // How long the status bar says, at start, where the settings are when they are not beside the program;
    // a hint replaces it sooner.
    static constexpr int settings_note_ms = 10000;
    // Beside the hints in the status bar, empty and hidden until they have something to say: how the last
    // transfer ended (kept until the next command) and how long no signal data has come.
    QLabel* transfer_message;
    QLabel* stale_message;
    // Why the port does not open, while it does not.
    QLabel* port_message;
    // Shown beside the signal panels while the values they show are old: since when no signal data has
    // come, in the window's language. The rows keep their own colours.
    QLabel* stale_bar;
    QTimer Timer1;
    QFileDialog* OpenDialog;
    QFileDialog* SaveDialog;

    // Beside the described window: recording the live signals to CSV and the trend (SDIMAIN_trend.cpp).
    QMenu* SignalsMenu;
    QAction* RecordSignals1;
    QAction* Trend1 = nullptr;
    QFileDialog* RecordDialog;
    QLabel* record_note;
    Signal_recorder recorder;
    Trend_store trend_store;
    // Adds the "Trend" command and the trend entries of a row name's menu; null leaves them out.
    void set_trend_view(Trend_view* view);
    // Runs a row name's menu at a screen position and gives the chosen entry; tests choose themselves.
    using Menu_runner = std::function<QAction*(QMenu&, const QPoint&)>;
    void set_menu_runner(Menu_runner runner) { run_menu_ = std::move(runner); }
    // The menu of a signal row's name, as a right click shows it.
    void name_menu(int signal, const QPoint& where);

    // Beside the described window: the Window menu, after the Signals menu, whose commands show the
    // program's other windows again once they are closed (SDIMAIN_windows.cpp). It is made with its first
    // command: a main window given none has no Window menu.
    QMenu* WindowMenu = nullptr;
    // A command of the Window menu: show brings its window forward.
    QAction* add_window_command(const QString& caption, const QString& status_tip,
                                std::function<void()> show);

    // Beside the described window: how many signals are forced, in the status bar while any is, whose click
    // lists them, and the command that releases them all (SDIMAIN_forces.cpp).
    QLabel* forced_note;
    QAction* ReleaseAll1;
    // The list the forced note shows when clicked, at a screen position.
    void list_forced(const QPoint& where);
    // What the running transfer does, for the question at close.
    enum class Running_transfer {
        other,
        firmware_write,
        firmware_verify,
        configuration_read,
        configuration_write
    };
    // A release asked for at close or at a port change waits at most this long for the controller.
    static constexpr std::uint32_t release_wait_ticks = 300;
    // A transfer cancelled at close ends after the block in flight: within two reply times.
    static constexpr std::uint32_t transfer_stop_ticks = 210;
    // Beside the described window: the visit on record, configuration backups and compares, and the service
    // report (SDIMAIN_visit.cpp).
    Visit_keeper& visit() { return *visit_; }
    Visit_commands& visit_commands() { return *visit_commands_; }

    QMenuBar* MainMenu1;
    QAction* FileNew1;
    QAction* FileOpen1;
    QAction* FileSave1;
    QAction* FileSaveAs1;
    QAction* FileLogs1;
    QAction* FileExit1;
    QAction* EditCut1;
    QAction* EditCopy1;
    QAction* EditPaste1;
    QAction* HelpAbout1;
    // The template images by index; only cut 0, copy 1, paste 2, new 6, open 7 and save 8 are used.
    std::array<QIcon, 9> ImageList1;

Q_SIGNALS:
    // The window has closed; the program ends.
    void closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The central widget: asks for the designed size, and takes less when the screen has less.
    class Designed_area final : public QWidget {
    public:
        Designed_area(QSize designed, QWidget* parent) : QWidget(parent), designed_(designed) {}
        QSize sizeHint() const override { return designed_; }

    private:
        QSize designed_;
    };

    QWidget* build_client_area();
    void build_controls(QWidget* client);
    void build_panel(QWidget* client);
    void build_config_buttons(QWidget* client);
    void build_service_controls(QWidget* client);
    void build_actions();
    void build_menu();
    void build_tool_bar(QWidget* client);
    void build_dialogs();
    void connect_handlers();

    void FormCreate();
    void build_signal_display();
    void poll_signals();
    void count_signal_silence();
    void build_stale_bar();
    void follow_value_age();
    void set_stale_text();
    void set_language_captions();
    void com_numberChange(int index);
    // Runs a file dialog for a kind of file, in its folder.
    std::optional<QString> choose_file(QFileDialog& dialog, File_kind kind);
    void config_cti_souborClick();
    void config_pis_souborClick();
    void nemecke_textyClick();

    // The port's news and the session record (SDIMAIN_record.cpp).
    void show_settings_place();
    void build_port_message();
    void follow_port();
    void show_port_state();
    void record(const std::string& line);
    void record_transfer(const Transfer_outcome& outcome, const char* subject);
    void record_file(Visit_keeper::File_action what, const QString& file, bool done);

    // The visit's commands and its record (SDIMAIN_visit.cpp).
    void build_visit_commands();
    std::unique_ptr<Visit_keeper> visit_;
    std::unique_ptr<Visit_commands> visit_commands_;

    // Transfers between the image and the controller (SDIMAIN_transfer.cpp).
    void connect_transfer_handlers();
    void build_status_messages();
    // Names what the next transfer moves, for its end message, and clears the last one.
    void begin_command(const char* subject);
    void show_transfer_end(const Transfer_outcome& outcome);
    // The commands that start a transfer or change the image are enabled only while none runs.
    void follow_transfer();
    // The box that refuses a file with nothing for the window; what: "No firmware in ".
    void tell_no_data(const char* what, const QString& file, const T_segment& window,
                      const char* consequence);
    void wr_firmware_btnClick();
    void verifi_firmware_btnClick();
    void config_cti_mivClick();
    void config_pis_mivClick();
    void FileNew1Execute();
    void FileOpen1Execute();
    void FileSave1Execute();
    void FileExit1Execute();
    void HelpAbout1Execute();

    // The forced signals at a glance, and "Release all" (SDIMAIN_forces.cpp).
    void build_force_commands();
    void follow_forces();
    void ReleaseAll1Execute();
    // One line per forced signal: its name, its value and who holds it, in the window's language.
    std::string forced_lines(const std::vector<Forced_signal>& forced) const;
    std::string forced_names(const std::vector<Forced_signal>& forced) const;
    enum class Forced_answer { release, leave, back };
    enum class Forced_question { close, port_change };
    Forced_answer ask_about_forces(Forced_question question);

    // Closing and changing the port while something runs (SDIMAIN_close.cpp).
    bool may_close();
    bool ask_to_stop_transfer();
    void stop_transfer_for_close();
    void settle_system_end();
    void begin_release_wait(std::optional<std::string> then_port);
    void follow_ending();
    bool record_unconfirmed();
    void finish_release_wait();
    void restore_port_choice();

    // Recording and the trend (SDIMAIN_trend.cpp).
    void build_trend_commands();
    void RecordSignals1Execute(bool checked);
    void start_recording();
    void end_recording(bool write_failed);
    void signals_taken();
    Trend_view* trend_view_ = nullptr;
    Menu_runner run_menu_;

    // The service commands (SDIMAIN_service.cpp).
    void set_up_service_commands();
    void wifi_write_btnClick();
    void Button1Click();
    void send_sensor_detection(Sensor_target target);
    void sensor_detectionClick();
    void sensor_detection_int1Click();
    void sensor_detection_int2Click();
    void sensor_detection_extClick();
    void protokol2Click();
    Clock clock_ = local_clock;

    Rudi1zed& service_;
    Signal_service& signals_;
    Message_box& box_;
    File_folders folders_{service_.ini};
    std::unique_ptr<Port_combo> port_list_;
    std::unique_ptr<Counter_box> counter_box_;
    QDialog* about_box_ = nullptr;
    Dialog_runner run_dialog_ = run_modal;
    std::function<void()> open_logs_folder_;
    Tick_boxes* tick_boxes_ = nullptr;
    Question_runner ask_ = ask_modal;
    Tprogress_win* progress_window_ = nullptr;
    bool german_ = true;
    Running_transfer running_transfer_ = Running_transfer::other;
    // What the status-bar note last said: the count and the language.
    std::optional<std::pair<int, bool>> shown_forced_;
    // How the window is being closed, or the port changed, while a transfer stops or releases wait.
    struct Ending {
        bool by_system = false;
        // The transfer was cancelled for the close; ticks since.
        std::optional<std::uint32_t> transfer_stop;
        // Releases sent; ticks left to wait, and the port to change to after (none: close).
        std::optional<std::uint32_t> release_ticks_left;
        std::optional<std::string> then_port;
        // The waiting is over: the next close is accepted.
        bool close_now = false;
        // Ended by the system: the releases have gone out and been waited for, and all is settled.
        bool released = false;
        bool settled = false;
    };
    Ending ending_;
    bool ended_ = false;

    // The polling and the scheme caption, for a window that serves its signals itself.
    class Own_signals final : public Signal_service {
    public:
        explicit Own_signals(TSDIAppForm& form) : form_(form) {}
        void take_block() override { form_.take_block(); }
        void poll() override { form_.poll_signals(); }

    private:
        TSDIAppForm& form_;
    };
    Own_signals own_signals_{*this};

    class Transfer_status final : public Transfer_observer {
    public:
        explicit Transfer_status(TSDIAppForm& form) : form_(form) {}
        void transfer_ended(const Transfer_outcome& outcome) override { form_.show_transfer_end(outcome); }

    private:
        TSDIAppForm& form_;
    };
    Transfer_status transfer_status_{*this};
    const char* transfer_subject_ = nullptr;
    QString settings_note_;
    // The file the image was last loaded from, which a transfer then moves; empty when none.
    QString image_file_;
    Program_notes* notes_ = nullptr;
    Port_history port_history_;
    bool transfer_commands_enabled_ = true;
    // What the status line, its tool-tip, the scheme caption and the silence message were last given.
    std::optional<std::string> shown_port_state_;
    std::optional<std::string> shown_port_reason_;
    std::optional<std::pair<bool, std::int16_t>> shown_scheme_;
    std::optional<std::uint32_t> shown_silent_seconds_;
    // Ticks since the last signal reply, counted while the window polls.
    std::uint32_t silent_ticks_ = 0;
    // The port was open on the last tick: a silent port is closed and opened again on the next one.
    bool was_open_ = false;
    // Ticks since the last signal reply, whatever stopped them, and when it came.
    std::optional<std::uint32_t> reply_age_;
    std::chrono::system_clock::time_point last_reply_at_;
};

} // namespace ovex
