// The main window's transfers between the memory image and the controller, and the status-bar messages
// that say how they ended.
#include "app/SDIMAIN.h"
#include "flash/Memory_windows.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace ovex {

namespace {

const T_segment firmware_area{0xA000, 0x36000};
constexpr std::uint32_t firmware_start = 0xA000;
// Written beyond the last used page, so the controller's erased tail is overwritten as well.
constexpr std::uint32_t firmware_tail = 0x200;

const char* const firmware = "Firmware";
const char* const configuration = "Configuration";
// A transfer that none of the window's commands started.
const char* const memory = "Memory";

// An empty message takes no room and draws nothing.
void set_message(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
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

// Clears the image and loads the chosen firmware file; nothing when the dialog was cancelled.
std::optional<bool> TSDIAppForm::load_firmware() {
    const std::optional<QString> file = run_dialog_(*OpenDialog);
    if (!file)
        return std::nullopt;
    begin_command(firmware);
    service_.clear();
    const bool loaded = service_.load_file(QFile::encodeName(*file).toStdString(), firmware_area);
    image_file_ = *file;
    if (!loaded)
        record_file("Firmware load", *file, false);
    return loaded;
}

T_segment TSDIAppForm::firmware_window() const {
    const std::uint32_t end = service_.used_end(firmware_start) + firmware_tail;
    return T_segment(firmware_start, end - firmware_start);
}

// Each command leaves a running transfer alone: its buttons are disabled, and a click that still arrives
// must neither replace it nor load another image under it.
void TSDIAppForm::wr_firmware_btnClick() {
    if (service_.busy())
        return;
    const std::optional<bool> loaded = load_firmware();
    if (loaded && *loaded)
        service_.mcu_write(firmware_window());
    follow_transfer();
}

void TSDIAppForm::verifi_firmware_btnClick() {
    if (service_.busy())
        return;
    // Verifies also after a failed load, against what the load left in the image.
    if (load_firmware())
        service_.mcu_verify(firmware_window());
    follow_transfer();
}

void TSDIAppForm::config_cti_mivClick() {
    if (service_.busy())
        return;
    begin_command(configuration);
    service_.mcu_read(configuration_window);
    follow_transfer();
}

void TSDIAppForm::config_pis_mivClick() {
    if (service_.busy())
        return;
    begin_command(configuration);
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
    set_message(transfer_message, QString::fromUtf8(status_message(outcome, subject)));
    record_transfer(outcome, subject);
}

void TSDIAppForm::follow_transfer() {
    const bool enabled = !service_.busy();
    if (enabled == transfer_commands_enabled_)
        return;
    transfer_commands_enabled_ = enabled;
    for (QPushButton* command :
         {wr_firmware_btn, verifi_firmware_btn, config_cti_miv, config_pis_miv, config_cti_soubor})
        command->setEnabled(enabled);
}

} // namespace ovex
