// The main window's transfers between the memory image and the controller.
#include "app/SDIMAIN.h"
#include "flash/Memory_windows.h"

#include <QFile>
#include <QFileDialog>
#include <QPushButton>

namespace ovex {

namespace {

const T_segment firmware_area{0xA000, 0x36000};
constexpr std::uint32_t firmware_start = 0xA000;
// Written beyond the last used page, so the controller's erased tail is overwritten as well.
constexpr std::uint32_t firmware_tail = 0x200;

} // namespace

void TSDIAppForm::connect_transfer_handlers() {
    connect(wr_firmware_btn, &QPushButton::clicked, this, &TSDIAppForm::wr_firmware_btnClick);
    connect(verifi_firmware_btn, &QPushButton::clicked, this, &TSDIAppForm::verifi_firmware_btnClick);
    connect(config_cti_miv, &QPushButton::clicked, this, &TSDIAppForm::config_cti_mivClick);
    connect(config_pis_miv, &QPushButton::clicked, this, &TSDIAppForm::config_pis_mivClick);
}

// Clears the image and loads the chosen firmware file; nothing when the dialog was cancelled.
std::optional<bool> TSDIAppForm::load_firmware() {
    const std::optional<QString> file = run_dialog_(*OpenDialog);
    if (!file)
        return std::nullopt;
    service_.clear();
    return service_.load_file(QFile::encodeName(*file).toStdString(), firmware_area);
}

T_segment TSDIAppForm::firmware_window() const {
    const std::uint32_t end = service_.used_end(firmware_start) + firmware_tail;
    return T_segment(firmware_start, end - firmware_start);
}

void TSDIAppForm::wr_firmware_btnClick() {
    const std::optional<bool> loaded = load_firmware();
    if (loaded && *loaded)
        service_.mcu_write(firmware_window());
}

void TSDIAppForm::verifi_firmware_btnClick() {
    // Verifies also after a failed load, against what the load left in the image.
    if (load_firmware())
        service_.mcu_verify(firmware_window());
}

void TSDIAppForm::config_cti_mivClick() {
    service_.mcu_read(configuration_window);
}

void TSDIAppForm::config_pis_mivClick() {
    service_.mcu_write(configuration_window);
}

} // namespace ovex
