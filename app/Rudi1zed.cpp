/*
 * Passes the windows' calls on to the link, the memory image and the block transfer, which it
 * holds by reference, so all three must outlive it. Control starts in tick, which drives the link
 * and the transfer together. When it returns true, the caller reads the waiting frame through
 * command_number, data_length and read_data, then calls frame_done to let it go. Loads and saves
 * act on the image at once, while the mcu_ calls leave their work to later ticks.
 */
#include "app/Rudi1zed.h"

#include "app/Link_tick.h"

#include <algorithm>

namespace ovex {

namespace {

constexpr std::uint32_t line_rate = 115200;

} // namespace

Rudi1zed::Rudi1zed(komunikace& link, T_flash& flash, Block_transfer& transfer)
    : link_(link), flash_(flash), transfer_(transfer) {}

Rudi1zed::Rudi1zed(komunikace& link, T_flash& flash, Block_transfer& transfer,
                   std::filesystem::path settings_path)
    : ini(std::move(settings_path)), link_(link), flash_(flash), transfer_(transfer) {}

Rudi1zed::Rudi1zed(komunikace& link, T_flash& flash, Block_transfer& transfer, Settings_place settings)
    : ini(std::move(settings), Settings_access::read_write), link_(link), flash_(flash), transfer_(transfer) {
}

bool Rudi1zed::tick() {
    return link_tick(link_, transfer_);
}

void Rudi1zed::select_port(const std::string& name) {
    link_.select_port(name, line_rate);
}

std::string Rudi1zed::port_state_text() const {
    return link_.port_state_text();
}

std::string Rudi1zed::port_open_error() const {
    return link_.port_open_error();
}

// Gathers the link's state in one pass, so the caller sees values from the same moment. The open
// error is asked for only while the port is closed; otherwise that field keeps its default.
Port_view Rudi1zed::port_view() const {
    Port_view view;
    view.name = link_.port_name;
    view.open = link_.is_open();
    view.link_open = link_.link_state == link_open;
    view.answering = link_.answer_credit != 0;
    view.lost = link_.port_lost();
    view.echo = link_.echo();
    if (!view.open)
        view.open_error = link_.port_open_error();
    return view;
}

bool Rudi1zed::is_open() const {
    return link_.is_open();
}

// The image calls below pass straight on without asking this. The main window asks it before it
// loads or saves a configuration.
bool Rudi1zed::busy() const {
    return transfer_.busy();
}

void Rudi1zed::refresh_port_list(List_control& box) {
    link_.fill_port_list(box);
}

bool Rudi1zed::send(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) {
    return link_.send_frame(command, data, length);
}

void Rudi1zed::frame_done() {
    link_.frame_done();
}

std::uint8_t Rudi1zed::command_number() const {
    return link_.command_number();
}

std::uint32_t Rudi1zed::data_length() const {
    return link_.data_length();
}

void Rudi1zed::read_data(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) const {
    link_.read_data(buffer, offset, count);
}

void Rudi1zed::set_protocol2(bool on) {
    link_.set_protocol2(on ? 1 : 0);
}

File_load Rudi1zed::load_file(const std::filesystem::path& file_name, const T_segment& windows) {
    return flash_.load_file(file_name, windows);
}

bool Rudi1zed::save_file(const std::filesystem::path& file_name, const T_segment& windows,
                         std::error_code& error) const {
    return flash_.save_file(file_name, windows, error);
}

std::uint32_t Rudi1zed::used_end(std::uint32_t minimum) const {
    return flash_.used_end(minimum);
}

void Rudi1zed::clear() {
    flash_.clear();
}

File_load Rudi1zed::load_cleared(const std::filesystem::path& file_name, const T_segment& window) {
    // The ovex:: prefix is needed here and in the calls like it: the bare name would find this
    // member function and not the free one.
    return ovex::load_cleared(flash_, file_name, window);
}

Window_load_result Rudi1zed::load_window(const std::filesystem::path& file_name, const T_segment& window) {
    return ovex::load_window(flash_, file_name, window);
}

bool Rudi1zed::window_has_data(const T_segment& window) const {
    return ovex::window_has_data(flash_, window);
}

std::vector<std::uint8_t> Rudi1zed::image_window(const T_segment& window) const {
    const std::uint64_t start = window.first_start();
    // The sum is made in 64 bits so that it cannot wrap, then cut at the image's end. With an
    // image of 1000 bytes, start 900 and length 200 give end 1000, so 100 bytes are copied.
    const std::uint64_t end = std::min<std::uint64_t>(start + window.first_length(), T_flash::image_size);
    // An empty window, or one that starts at or past the image's end, leaves before an address is
    // taken.
    if (start >= end)
        return {};
    // The end pointer is counted on from the start, since end may lie one past the last byte.
    return {flash_.at(window.first_start()), flash_.at(window.first_start()) + (end - start)};
}

T_segment Rudi1zed::firmware_window() const {
    return ovex::firmware_window(flash_);
}

void Rudi1zed::mcu_read(const T_segment& windows) {
    transfer_.mcu_read(windows);
}

void Rudi1zed::mcu_write(const T_segment& windows) {
    transfer_.mcu_write(windows);
}

void Rudi1zed::mcu_verify(const T_segment& windows) {
    transfer_.mcu_verify(windows);
}

} // namespace ovex
