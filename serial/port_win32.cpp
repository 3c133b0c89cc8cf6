#include "serial/Port_io.h"
#include "serial/Port_names.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

namespace ovex {

namespace {

constexpr int read_done_index = static_cast<int>(Port_event::read_done);
constexpr int write_done_index = static_cast<int>(Port_event::write_done);
// Far below the 10 ms service tick; 115200 baud brings a byte every 87 us while a frame is sent.
constexpr DWORD gather_interval_ms = 1;

bool resets_by_hand(int index) {
    return index == read_done_index || index == write_done_index;
}

// 8 data bits (or as asked), one stop bit, no flow control of either kind, and DTR and RTS left alone, so
// the system never moves the modem lines by itself.
DCB line_parameters(std::uint32_t baud_rate, int parity, int data_bits) {
    DCB line{};
    line.DCBlength = sizeof(DCB);
    line.BaudRate = baud_rate;
    line.fBinary = 1;
    line.Parity = static_cast<BYTE>(parity == odd_parity    ? ODDPARITY
                                    : parity == even_parity ? EVENPARITY
                                                            : NOPARITY);
    line.fParity = parity == odd_parity || parity == even_parity ? 1 : 0;
    line.fOutxCtsFlow = 0;
    line.fOutxDsrFlow = 0;
    line.fDtrControl = DTR_CONTROL_DISABLE;
    line.fDsrSensitivity = 0;
    line.fTXContinueOnXoff = 0;
    line.fOutX = 0;
    line.fInX = 0;
    line.fErrorChar = 0;
    line.fNull = 0;
    line.fRtsControl = RTS_CONTROL_DISABLE;
    line.fAbortOnError = 0;
    line.XonLim = 2;
    line.XoffLim = 4;
    line.ByteSize = static_cast<BYTE>(data_bits);
    line.StopBits = ONESTOPBIT;
    line.XonChar = 0x13;
    line.XoffChar = 0x19;
    line.ErrorChar = 0;
    line.EofChar = 0;
    line.EvtChar = 0;
    return line;
}

// A read waits for its first byte as long as it takes and then completes once the line has paused for
// gather_interval_ms, with all that came meanwhile (up to the size asked for): a burst costs a completion,
// not one a byte. (The "return what is there" setting, MAXDWORD, MAXDWORD and a constant, waits for the whole
// size under Wine.) Writes never time out.
COMMTIMEOUTS gathering_timeouts() {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = gather_interval_ms;
    return timeouts;
}

// The name of the kernel object that marks a port as ours while it is open: the device's own name
// ("COM7"), as object names cannot hold the backslashes of its path.
std::wstring port_claim_name(const std::string& path, const wchar_t* space) {
    const std::size_t last = path.find_last_of('\\');
    const std::string device = last == std::string::npos ? path : path.substr(last + 1);
    return std::wstring(space) + L"OVEX serial port " + std::wstring(device.begin(), device.end());
}

// Windows opens a COM port for one handle at a time, but Wine lets a second program open it too, and the
// two then split the controller's bytes between them. A named object held while the port is open keeps
// every program of ours, in any session, off a port another one has. Null with the port taken.
HANDLE claim_port(const std::string& path) {
    for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
        const std::wstring name = port_claim_name(path, space);
        HANDLE claim = CreateMutexW(nullptr, FALSE, name.c_str());
        // One that exists but is not ours to open (another user's, or an elevated program's) is held all
        // the same.
        if (claim == nullptr && GetLastError() == ERROR_ACCESS_DENIED)
            return nullptr;
        if (claim == nullptr)
            continue;
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(claim);
            return nullptr;
        }
        return claim;
    }
    // Without a name to hold, the system's own rule is all there is.
    return INVALID_HANDLE_VALUE;
}

void release(HANDLE& claim) {
    if (claim != nullptr && claim != INVALID_HANDLE_VALUE)
        CloseHandle(claim);
    claim = nullptr;
}

// The state of an overlapped operation as ReadFile or WriteFile left it.
Io_state started_state(BOOL completed) {
    if (completed)
        return Io_state::done;
    return GetLastError() == ERROR_IO_PENDING ? Io_state::pending : Io_state::failed;
}

// The system's reason for a failed open, without the line break its texts end in.
std::string open_reason(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string reason = length != 0 ? std::string(text, length) : "System error " + std::to_string(error);
    if (text != nullptr)
        LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    // A COM port is opened by one program at a time; another one holding it is the usual refusal.
    if (error == ERROR_ACCESS_DENIED)
        reason += ": another program may be using the port";
    return reason;
}

} // namespace

struct Port_io::State {
    std::array<HANDLE, port_event_count> events{};
    HANDLE port = INVALID_HANDLE_VALUE;
    // Held while the port is open (claim_port).
    HANDLE claim = nullptr;
    OVERLAPPED read_record{};
    OVERLAPPED write_record{};
    // Operations the system may still be working on; their records and buffers must stay put until it ends.
    bool read_outstanding = false;
    bool write_outstanding = false;

    Io_state result(OVERLAPPED& record, bool& outstanding, std::uint32_t& count);
    void bind_records();
    void settle(OVERLAPPED& record, bool& outstanding);
};

// Without waiting, as the watcher asks only once the event says the operation ended.
Io_state Port_io::State::result(OVERLAPPED& record, bool& outstanding, std::uint32_t& count) {
    DWORD transferred = 0;
    if (GetOverlappedResult(port, &record, &transferred, FALSE)) {
        outstanding = false;
        count = transferred;
        return Io_state::done;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE || error == ERROR_IO_PENDING)
        return Io_state::pending;
    outstanding = false;
    return Io_state::failed;
}

void Port_io::State::bind_records() {
    read_record = OVERLAPPED{};
    write_record = OVERLAPPED{};
    read_record.hEvent = events[read_done_index];
    write_record.hEvent = events[write_done_index];
}

// Waits until a cancelled operation has really ended, so its buffer is free again.
void Port_io::State::settle(OVERLAPPED& record, bool& outstanding) {
    if (!outstanding)
        return;
    DWORD ignored = 0;
    GetOverlappedResult(port, &record, &ignored, TRUE);
    outstanding = false;
}

Port_io::Port_io() : state_(std::make_unique<State>()) {
    for (int index = 0; index < port_event_count; ++index)
        state_->events[index] = CreateEventA(nullptr, resets_by_hand(index) ? TRUE : FALSE, FALSE, nullptr);
}

Port_io::~Port_io() {
    close();
    for (HANDLE event : state_->events) {
        if (event != nullptr)
            CloseHandle(event);
    }
}

bool Port_io::events_ok() const {
    for (HANDLE event : state_->events) {
        if (event == nullptr)
            return false;
    }
    return true;
}

void Port_io::signal(Port_event event) {
    HANDLE handle = state_->events[static_cast<int>(event)];
    if (handle != nullptr)
        SetEvent(handle);
}

void Port_io::reset(Port_event event) {
    HANDLE handle = state_->events[static_cast<int>(event)];
    if (handle != nullptr)
        ResetEvent(handle);
}

// The system serves the lowest signalled index and resets only that event when it resets by itself.
int Port_io::wait() {
    if (!events_ok())
        return -1;
    const DWORD woken = WaitForMultipleObjects(port_event_count, state_->events.data(), FALSE, INFINITE);
    if (woken >= WAIT_OBJECT_0 + port_event_count)
        return -1;
    return static_cast<int>(woken - WAIT_OBJECT_0);
}

Open_result Port_io::open(const std::string& path, std::uint32_t baud_rate, int parity, int data_bits) {
    close();
    open_error_.clear();
    if (path.empty()) {
        open_error_ = "No device for this port name";
        return open_failed;
    }
    State& s = *state_;
    DCB line = line_parameters(baud_rate, parity, data_bits);
    // A device path is ASCII ("\\.\COM7"); the wide call keeps to the program's one rule for names.
    const std::wstring device(path.begin(), path.end());
    s.bind_records();
    s.claim = claim_port(path);
    if (s.claim == nullptr) {
        open_error_ = open_reason(ERROR_ACCESS_DENIED);
        return open_failed;
    }
    s.port = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
    if (s.port == INVALID_HANDLE_VALUE) {
        open_error_ = open_reason(GetLastError());
        release(s.claim);
        return open_failed;
    }

    // Every step is tried; the code of the last one that failed is the result.
    Open_result result = opened;
    DWORD error = 0;
    if (!SetCommMask(s.port, 0)) {
        result = event_mask_failed;
        error = GetLastError();
    }
    COMMTIMEOUTS timeouts = gathering_timeouts();
    if (!SetCommTimeouts(s.port, &timeouts)) {
        result = timeouts_failed;
        error = GetLastError();
    }
    if (!SetCommState(s.port, &line)) {
        result = line_failed;
        error = GetLastError();
    }
    if (result != opened) {
        open_error_ = open_reason(error);
        close();
        return result;
    }
    // What the driver still holds from before the open was sent to no one: answers to a program that has
    // ended, or the rest of a frame it had begun to read. A new port starts with nothing pending.
    PurgeComm(s.port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    // A completion left over from the last port must not pass for one of this port.
    reset(Port_event::read_done);
    reset(Port_event::write_done);
    return opened;
}

bool Port_io::is_open() const {
    return state_->port != INVALID_HANDLE_VALUE;
}

void Port_io::close() {
    State& s = *state_;
    if (s.port == INVALID_HANDLE_VALUE) {
        release(s.claim);
        return;
    }
    if (s.read_outstanding || s.write_outstanding)
        CancelIoEx(s.port, nullptr);
    s.settle(s.read_record, s.read_outstanding);
    s.settle(s.write_record, s.write_outstanding);
    CloseHandle(s.port);
    s.port = INVALID_HANDLE_VALUE;
    release(s.claim);
}

Io_state Port_io::start_read(std::uint8_t* buffer, std::uint32_t size, Deadline, Deadline) {
    State& s = *state_;
    if (s.port == INVALID_HANDLE_VALUE || s.read_outstanding)
        return Io_state::failed;
    // Completed at once or later, the system signals read-done through the record's event either way.
    const Io_state state = started_state(ReadFile(s.port, buffer, size, nullptr, &s.read_record));
    s.read_outstanding = state != Io_state::failed;
    return state;
}

Io_state Port_io::read_result(std::uint32_t& count) {
    State& s = *state_;
    if (s.port == INVALID_HANDLE_VALUE || !s.read_outstanding)
        return Io_state::failed;
    return s.result(s.read_record, s.read_outstanding, count);
}

Io_state Port_io::start_write(const std::uint8_t* data, std::uint32_t size) {
    State& s = *state_;
    if (s.port == INVALID_HANDLE_VALUE || s.write_outstanding)
        return Io_state::failed;
    const Io_state state = started_state(WriteFile(s.port, data, size, nullptr, &s.write_record));
    s.write_outstanding = state != Io_state::failed;
    return state;
}

Io_state Port_io::write_result() {
    State& s = *state_;
    if (s.port == INVALID_HANDLE_VALUE || !s.write_outstanding)
        return Io_state::failed;
    std::uint32_t ignored = 0;
    return s.result(s.write_record, s.write_outstanding, ignored);
}

// A read gives what has come at once (gathering_timeouts), so it may ask for all the owner can take.
std::uint32_t port_read_size(std::uint32_t room) {
    return std::max<std::uint32_t>(room, 1);
}

std::chrono::microseconds port_gather_time() {
    return std::chrono::microseconds(0);
}

} // namespace ovex
