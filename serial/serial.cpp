#include "serial/serial.h"

#include "serial/Port_io.h"
#include "serial/Port_names.h"

#include <algorithm>

namespace ovex {

namespace {

constexpr int data_bits = 8;

// The tool-tip names the device, and what it is when the system says.
void add_to_box(List_control& box, const std::string& name, const Port_info& port) {
    const std::string tool_tip =
        port.description.empty() ? port.device_path : port.device_path + "\n" + port.description;
    box.add_described_item(name, tool_tip, port.description);
}

} // namespace

serial::serial() : watcher_(&serial::notify, this) {
    rx_ring_.clear();
}

serial::~serial() {
    // The thread writes into rx_ring_, which is destroyed before watcher_; it must be gone first.
    watcher_.finish();
}

void serial::notify(void* context, Tserial_event& watcher, Notification kind) {
    static_cast<serial*>(context)->on_watcher_event(watcher, kind);
}

bool serial::probe_port(const std::string& name) {
    return port_device_present(port_device_path(name));
}

void serial::clear_port_list() {
    for (auto& name : port_names_)
        name.clear();
}

void serial::build_port_list() {
    watcher_.stop();
    for (Port_info& port : present_ports()) {
        const auto free = std::find_if(port_names_.begin(), port_names_.end(),
                                       [](const std::string& entry) { return entry.empty(); });
        if (free == port_names_.end())
            break;
        *free = port.name;
        port_details_[static_cast<std::size_t>(free - port_names_.begin())] = std::move(port);
    }
    list_changed_ = 1;
    list_built_ = 1;
}

void serial::fill_list_control(List_control& box) {
    if (list_changed_ == 1) {
        box.clear();
        for (std::size_t index = 0; index < port_names_.size(); ++index) {
            if (!port_names_[index].empty())
                add_to_box(box, port_names_[index], port_details_[index]);
        }
        list_changed_ = 0;
    }
    if (selection_changed_ == 1) {
        box.set_selected_index(selected_);
        selection_changed_ = 0;
    }
}

void serial::select_by_name(const std::string& name) {
    if (closed_ == 0)
        close_port();
    // An empty name would match the free entries.
    if (name.empty())
        return;
    for (int index = 0; index < max_ports; ++index) {
        if (port_names_[index] == name) {
            selected_ = static_cast<std::int8_t>(index);
            selection_changed_ = 1;
        }
    }
}

std::string serial::state_text() const {
    if (selected_ < 0)
        return {};
    return port_names_[selected_] + (closed_ == 1 ? " close" : " open");
}

void serial::open_port(std::uint32_t baud_rate) {
    if (closed_ == 0) {
        close_port();
        return;
    }
    if (selected_ < 0 || port_names_[selected_].empty())
        return;
    const int result = watcher_.open_device(port_names_[selected_].c_str(), baud_rate, no_parity, data_bits);
    closed_ = result == Tserial_event::opened ? 0 : 1;
}

void serial::close_port() {
    watcher_.stop();
    closed_ = 1;
}

void serial::write_bytes(const std::uint8_t* bytes, std::uint32_t count) {
    watcher_.post_write(bytes, count);
}

void serial::on_watcher_event(Tserial_event& watcher, Notification kind) {
    if (kind == Notification::write_done)
        rx_wake_.written(Rx_ring::size - 1 - rx_ring_.free_space());
    if (kind != Notification::data_received)
        return;
    const std::uint32_t taken = std::min(watcher.read_count, max_read_take);
    // A full ring keeps its unread bytes and drops the new ones.
    for (std::uint32_t index = 0; index < taken; ++index)
        rx_ring_.put(watcher.read_buffer[index]);
    const std::uint32_t to_come =
        rx_wake_.bytes_in(Rx_ring::size - 1 - rx_ring_.free_space(), watcher.write_busy.load() != 0);
    // The next read takes no more than the ring has room for and this handler takes at once, and what it
    // gathers is in the ring before the codec's next look; a reader that waits for bytes still on their way
    // has them read when they can be there.
    const Rx_ring::Clock::time_point now = Rx_ring::Clock::now();
    Port_io::Deadline not_before;
    if (const auto rest = rest_after_read(to_come, watcher.read_count < watcher.read_size, watcher.baud_rate))
        not_before = now + *rest;
    watcher.start_next_read(std::min(rx_ring_.free_space(), max_read_take),
                            rx_ring_.next_look(now, look_lead), not_before);
}

} // namespace ovex
