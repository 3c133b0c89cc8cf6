/*
 * Runs the controller link as a two-state machine, one step per call: while closed it waits for a
 * selected port and opens it, while open it sends keepalives and closes the port once answers
 * stop. The receiving side shares its state, since a valid frame refills answer_credit and
 * restarts keepalive_countdown. Closing for silence leaves connect_request set, so the link
 * reopens by itself.
 */
#include "link/komunikace.h"

namespace ovex {

namespace {

constexpr std::uint32_t line_rate = 115200;

const std::string settings_section = "com";
const std::string port_key = "com";
const std::string open_key = "open";

} // namespace

void komunikace::link_step() {
    if (!port_.list_built())
        load_port_settings();
    if (link_state == link_closed)
        closed_step();
    else if (link_state == link_open)
        open_step();
}

void komunikace::closed_step() {
    // The status line loses the controller's text.
    echo_text[0] = 0;
    // With nothing selected, each step probes the saved name; on success the list is rebuilt
    // before the selection, and opening waits for the next step.
    if (!port_.has_selection()) {
        if (port_.probe_port(port_name)) {
            load_port_settings();
            port_.select_by_name(port_name);
        }
        return;
    }
    if (connect_request != 1)
        return;
    port_.open_port(line_rate);
    if (port_.is_open()) {
        link_state = link_open;
        ++port_opens;
        // Stored only after a successful open, so a failed one leaves the saved port alone.
        if (settings_ != nullptr) {
            settings_->WriteString(settings_section, port_key, port_name);
            settings_->WriteBool(settings_section, open_key, true);
        }
    }
}

void komunikace::open_step() {
    if (keepalive_countdown == 0) {
        send_frame(echo_text[0] == 0 ? command::echo : command::ping, nullptr, 0);
        keepalive_countdown = keepalive_period;
    } else if (keepalive_countdown == 1) {
        // With a credit of 2 and no answers, two checks spend it and the third closes the port.
        if (answer_credit == 0) {
            // The request stays, so the next step opens the port again; the settings keep the port.
            port_.close_port();
            link_state = link_closed;
        } else {
            --answer_credit;
        }
    }
    // After a close this leaves 0, so the reopened port gets an echo request in its first open
    // step.
    --keepalive_countdown;
}

void komunikace::load_port_settings() {
    port_name = settings_ != nullptr ? settings_->ReadString(settings_section, port_key, "") : "";
    // Without a store or an entry the port is to be opened; a stored false leaves connect_request
    // as it was.
    if (settings_ == nullptr || settings_->ReadBool(settings_section, open_key, true))
        connect_request = 1;
    port_.clear_port_list();
    port_.build_port_list();
}

void komunikace::select_port(const std::string& name, std::uint32_t baud_rate) {
    port_name = name;
    baud = baud_rate;
    port_.select_by_name(name);
}

bool komunikace::is_open() const {
    return port_.is_open();
}

bool komunikace::port_lost() const {
    return port_.lost();
}

std::string komunikace::port_state_text() const {
    return port_.state_text() + "  " + std::string(echo());
}

std::string komunikace::port_open_error() const {
    return port_.open_error();
}

void komunikace::fill_port_list(List_control& box) {
    port_.fill_list_control(box);
}

} // namespace ovex
