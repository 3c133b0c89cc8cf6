/*
 * Turns each button click into one command for the controller. A click handler picks the command
 * code and payload; payloads of 16-bit words go through send_words, which makes bytes of them, and
 * both ways meet in send, which passes the command to the service and then to the visit record.
 * The window's place is restored at the end of construction and remembered on hiding and on
 * destruction.
 */
#include "app/debug.h"

#include "app/Visit_keeper.h"
#include "link/Protocol.h"

#include <QPushButton>

namespace ovex {

namespace {

// Named objects rather than literals, because send takes a pointer: each goes out as a one-byte
// payload.
constexpr std::uint8_t zd_deactivate = 0;
constexpr std::uint8_t zd_activate = 1;
constexpr std::uint8_t zd_raise = 2;
constexpr std::uint16_t scheme_120 = 120;

constexpr int button_left = 8;
constexpr int first_top = 8;
// Leaves 6 px between buttons 25 px high. The tenth button (row 9) starts at 8 + 31 * 9 = 287 and
// ends at 312, well inside the client height of 593.
constexpr int row_step = 31;
constexpr int button_width = 113;
constexpr int button_height = 25;

} // namespace

TOknoDebug::TOknoDebug(Rudi1zed& service, QWidget* parent) : QWidget(parent, Qt::Window), service_(service) {
    setWindowTitle(QStringLiteral("Debug"));
    QFont font{QStringLiteral("Tahoma")};
    // Sized in pixels, not points, so the text keeps to the buttons' fixed pixel geometry.
    font.setPixelSize(11);
    setFont(font);
    resize(client_width, client_height);
    move(0, 0);
    build_buttons();
    // Needs the buttons built: their pointers hold nothing valid before build_buttons.
    connect_handlers();
    // Comes after resize and move, so that a stored place overrides these defaults.
    placed_by_settings_ = place_memory_.restore();
}

TOknoDebug::~TOknoDebug() {
    // Needed besides hideEvent: once QWidget's own destructor runs, this class's override is no
    // longer called.
    place_memory_.remember();
}

void TOknoDebug::hideEvent(QHideEvent* event) {
    place_memory_.remember();
    QWidget::hideEvent(event);
}

void TOknoDebug::build_buttons() {
    int row = 0;
    // Captures row by reference, so each call moves one row down and the order of the calls below
    // is the order on screen. The window, as parent, deletes the buttons.
    const auto button = [this, &row](const char* caption) {
        auto* made = new QPushButton(QString::fromLatin1(caption), this);
        made->setGeometry(button_left, first_top + row_step * row++, button_width, button_height);
        // The caption may use the whole inside of the designed button: Windows draws
        // "ZD deaktivace dotaz" 109 px wide in Tahoma, which the style's side margins would cut.
        made->setStyleSheet(QStringLiteral("QPushButton { padding-left: 0px; padding-right: 0px; }"));
        return made;
    };
    BT_ZdDeakDotaz = button("ZD deaktivace dotaz");
    BT_ZdDeaktivovat = button("ZD deaktivovat");
    BT_zdAktivovat = button("ZD aktivovat");
    BT_ZdNahodit = button("ZD nahodit");
    BT_KonfRD = button("Konf RD");
    BT_KonfWrUser = button("Konf WR user");
    BT_KonfWrInst = button("Konf WR inst");
    BT_korekceRD = button("Korekce RD");
    BT_KorekceWR = button("Korekce WR");
    SetSch120 = button("SetSch 120");
}

void TOknoDebug::connect_handlers() {
    connect(BT_ZdDeakDotaz, &QPushButton::clicked, this, &TOknoDebug::BT_ZdDeakDotazClick);
    connect(BT_ZdDeaktivovat, &QPushButton::clicked, this, &TOknoDebug::BT_ZdDeaktivovatClick);
    connect(BT_zdAktivovat, &QPushButton::clicked, this, &TOknoDebug::BT_zdAktivovatClick);
    connect(BT_ZdNahodit, &QPushButton::clicked, this, &TOknoDebug::BT_ZdNahoditClick);
    connect(BT_KonfRD, &QPushButton::clicked, this, &TOknoDebug::BT_KonfRDClick);
    connect(BT_KonfWrUser, &QPushButton::clicked, this, &TOknoDebug::BT_KonfWrUserClick);
    connect(BT_KonfWrInst, &QPushButton::clicked, this, &TOknoDebug::BT_KonfWrInstClick);
    connect(BT_korekceRD, &QPushButton::clicked, this, &TOknoDebug::BT_korekceRDClick);
    connect(BT_KorekceWR, &QPushButton::clicked, this, &TOknoDebug::BT_KorekceWRClick);
    connect(SetSch120, &QPushButton::clicked, this, &TOknoDebug::SetSch120Click);
}

void TOknoDebug::send(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) {
    service_.send(command, data, length);
    if (visit_ != nullptr)
        visit_->debug_sent(command, data, length);
}

// Words go out low byte first, as they lie in the controller's memory.
template <std::size_t Words>
void TOknoDebug::send_words(std::uint8_t command, const std::array<std::uint16_t, Words>& words) {
    std::array<std::uint8_t, Words * 2> bytes{};
    for (std::size_t index = 0; index < Words; ++index) {
        // The scheme word 120 (0x0078) becomes 0x78, 0x00; the 128 words of konf_data become 256
        // bytes.
        bytes[2 * index] = static_cast<std::uint8_t>(words[index] & 0xFF);
        bytes[2 * index + 1] = static_cast<std::uint8_t>(words[index] >> 8);
    }
    send(command, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void TOknoDebug::BT_ZdDeakDotazClick() {
    // The four ZD buttons share one command code and differ only in payload: this one sends none.
    send(command::zd, nullptr, 0);
}

void TOknoDebug::BT_ZdDeaktivovatClick() {
    send(command::zd, &zd_deactivate, 1);
}

void TOknoDebug::BT_zdAktivovatClick() {
    send(command::zd, &zd_activate, 1);
}

void TOknoDebug::BT_ZdNahoditClick() {
    send(command::zd, &zd_raise, 1);
}

void TOknoDebug::BT_KonfRDClick() {
    send(command::konf_read, nullptr, 0);
}

void TOknoDebug::BT_KonfWrUserClick() {
    // Sends the same words as BT_KonfWrInstClick; only the command code tells the two writes
    // apart.
    send_words(command::konf_write_user, konf_data);
}

void TOknoDebug::BT_KonfWrInstClick() {
    send_words(command::konf_write_inst, konf_data);
}

void TOknoDebug::BT_korekceRDClick() {
    send(command::korekce_read, nullptr, 0);
}

void TOknoDebug::BT_KorekceWRClick() {
    send_words(command::korekce_write, korekce_data);
}

void TOknoDebug::SetSch120Click() {
    send_words(command::scheme, std::array<std::uint16_t, 1>{scheme_120});
}

} // namespace ovex

#include "moc_debug.cpp"
