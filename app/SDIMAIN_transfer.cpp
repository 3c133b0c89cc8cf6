// The main window's transfers between the memory image and the controller, and the status-bar messages
// that say how they ended.
#include "app/SDIMAIN.h"
#include "flash/Memory_windows.h"
#include "signals/Qt_file_name.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <cstdio>

namespace ovex {

namespace {

const char* const firmware = "Firmware";
const char* const configuration = "Configuration";
// A transfer that none of the window's commands started.
const char* const memory = "Memory";

// An empty message takes no room and draws nothing.
void set_message(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// "0x5000-0x8FFF"
std::string range_text(const T_segment& window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%X-0x%X", static_cast<unsigned>(window.first_start()),
                  static_cast<unsigned>(window.first_start() + window.first_length() - 1));
    return text;
}

std::string file_name_text(const QString& file) {
    return QDir::toNativeSeparators(file).toUtf8().toStdString();
}

} // namespace

void TSDIAppForm::connect_transfer_handlers() {
    connect(wr_firmware_btn, &QPushButton::clicked, this, &TSDIAppForm::wr_firmware_btnClick);
    connect(verifi_firmware_btn, &QPushButton::clicked, this, &TSDIAppForm::verifi_firmware_btnClick);
    connect(config_cti_miv, &QPushButton::clicked, this, &TSDIAppForm::config_cti_mivClick);
    connect(config_pis_miv, &QPushButton::clicked, this, &TSDIAppForm::config_pis_mivClick);
}

void TSDIAppForm::build_status_messages() {
    transfer_message = new QLabel(StatusBar);
    StatusBar->addWidget(transfer_message, 1);
    stale_message = new QLabel(StatusBar);
    StatusBar->addPermanentWidget(stale_message);
    // Adding shows them; they stay hidden until they have words.
    transfer_message->setVisible(false);
    stale_message->setVisible(false);
}

// Each command leaves a running transfer alone: its buttons are disabled, and a click that still arrives
// must neither replace it nor load another image under it.
void TSDIAppForm::wr_firmware_btnClick() {
    if (service_.busy())
        return;
    if (const std::optional<QString> file = choose_file(*OpenDialog, File_kind::firmware)) {
        begin_command(firmware);
        switch (service_.load_window(path_of(*file), firmware_area).result) {
        case Window_load::loaded:
            image_file_ = *file;
            running_transfer_ = Running_transfer::firmware_write;
            service_.mcu_write(service_.firmware_window());
            break;
        case Window_load::unreadable:
            record_file(Visit_keeper::File_action::firmware_load, *file, false);
            break;
        case Window_load::no_data:
            record_file(Visit_keeper::File_action::firmware_load, *file, false);
            tell_no_data("No firmware in ", *file, firmware_area,
                         "Nothing was written; the image holds what it held before.");
            break;
        }
    }
    follow_transfer();
}

void TSDIAppForm::verifi_firmware_btnClick() {
    if (service_.busy())
        return;
    // A file that failed to load is not verified: half of it against the controller gives differences
    // that are not there. The load's box has said which line failed.
    if (const std::optional<QString> file = choose_file(*OpenDialog, File_kind::firmware)) {
        begin_command(firmware);
        if (service_.load_cleared(path_of(*file), firmware_area)) {
            image_file_ = *file;
            running_transfer_ = Running_transfer::firmware_verify;
            service_.mcu_verify(service_.firmware_window());
        } else {
            record_file(Visit_keeper::File_action::firmware_load, *file, false);
        }
    }
    follow_transfer();
}

void TSDIAppForm::tell_no_data(const char* what, const QString& file, const T_segment& window,
                               const char* consequence) {
    box_.show_with_detail(Message_kind::error,
                          what + file_name_text(file) + ": it holds no data for " + range_text(window) + ".",
                          consequence);
}

void TSDIAppForm::config_cti_mivClick() {
    if (service_.busy())
        return;
    begin_command(configuration);
    running_transfer_ = Running_transfer::configuration_read;
    service_.mcu_read(configuration_window);
    follow_transfer();
}

void TSDIAppForm::config_pis_mivClick() {
    if (service_.busy())
        return;
    // After a firmware load the image holds nothing here: written, it would erase the controller's
    // configuration.
    if (!service_.window_has_data(configuration_window)) {
        const std::string read_command = config_cti_miv->text().toStdString();
        const std::string load_command = config_cti_soubor->text().toStdString();
        box_.show_with_detail(Message_kind::error,
                              "No configuration to write: the image holds no data for " +
                                  range_text(configuration_window) + ".",
                              "Read the configuration from the controller (\"" + read_command +
                                  "\") or from a file (\"" + load_command +
                                  "\") first. Nothing was written.");
        return;
    }
    begin_command(configuration);
    running_transfer_ = Running_transfer::configuration_write;
    service_.mcu_write(configuration_window);
    follow_transfer();
}

void TSDIAppForm::begin_command(const char* subject) {
    transfer_subject_ = subject;
    set_message(transfer_message, QString());
}

void TSDIAppForm::show_transfer_end(const Transfer_outcome& outcome) {
    const char* subject = transfer_subject_ != nullptr ? transfer_subject_ : memory;
    transfer_subject_ = nullptr;
    // A passing message covers this one; the settings' place has been read by now.
    if (!settings_note_.isEmpty() && StatusBar->currentMessage() == settings_note_)
        StatusBar->clearMessage();
    set_message(transfer_message, QString::fromUtf8(status_message(outcome, subject)));
    record_transfer(outcome, subject);
}

void TSDIAppForm::follow_transfer() {
    const bool enabled = !service_.busy();
    if (enabled == transfer_commands_enabled_)
        return;
    transfer_commands_enabled_ = enabled;
    for (QPushButton* command : {wr_firmware_btn, verifi_firmware_btn, config_cti_miv, config_pis_miv,
                                 config_cti_soubor, config_pis_soubor})
        command->setEnabled(enabled);
}

} // namespace ovex
