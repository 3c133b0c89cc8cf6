// The main window's share of the live signals: the display on the window, the periodic block requests, the
// replies taken into the display, the scheme caption and the status-bar word when signal data stops coming.
#include "app/SDIMAIN.h"
#include "link/Protocol.h"

#include <QDateTime>
#include <QLabel>
#include <QPalette>

#include <array>
#include <limits>

namespace ovex {

namespace {

constexpr int display_left = 30;
constexpr int display_top = 180;
constexpr bool compact_rows = true;
// Block 1 goes out every 50 ticks, block 2 halfway between.
constexpr std::uint16_t block_1_tick = 50;
constexpr std::uint16_t block_2_tick = 25;
constexpr std::uint32_t ticks_per_second = 100;
// The stale-values bar: under the panels' lowest rows, as wide as the panels, as high as their captions.
const QRect stale_bar_place{28, 653, 1030, 25};
const QColor stale_colour{255, 200, 80};

constexpr std::uint8_t read_command(int block) {
    return block == 1 ? command::block1_read : command::block2_read;
}

constexpr std::uint8_t write_command(int block) {
    return block == 1 ? command::block1_write : command::block2_write;
}

constexpr std::uint8_t reply_command(int block) {
    return block == 1 ? command::block1_answer : command::block2_answer;
}

} // namespace

TSDIAppForm::TSDIAppForm(Rudi1zed& service, Message_box& box, QWidget* parent)
    : TSDIAppForm(service, own_signals_, box, parent) {}

void TSDIAppForm::build_signal_display() {
    signal_display.build(client_area(), display_left, display_top, german_, client_height, compact_rows);
    build_stale_bar();
}

void TSDIAppForm::build_stale_bar() {
    stale_bar = new QLabel(client_area());
    stale_bar->setGeometry(stale_bar_place);
    stale_bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    stale_bar->setAlignment(Qt::AlignCenter);
    stale_bar->setAutoFillBackground(true);
    QPalette palette = stale_bar->palette();
    palette.setColor(QPalette::Window, stale_colour);
    stale_bar->setPalette(palette);
    stale_bar->setVisible(false);
}

void TSDIAppForm::poll_signals() {
    ++tick_count;
    if (tick_count >= block_1_tick) {
        tick_count = 0;
        exchange_block(1);
    } else if (tick_count == block_2_tick) {
        exchange_block(2);
    }
    // Set on every tick; only a new number or language gives the caption a new text.
    const std::pair<bool, std::int16_t> scheme{german_, signal_display.scheme_number()};
    if (scheme != shown_scheme_) {
        schema->setText(QString::fromLatin1(german_ ? "HYDRAULIK NR " : "SCHEMA ") +
                        QString::number(scheme.second));
        schema->adjustSize();
        shown_scheme_ = scheme;
    }
    count_signal_silence();
    follow_value_age();
}

// The rows keep what they show when replies stop; the status bar says how long the open port has been
// silent. A transfer stops the polling, so its time is not counted; a port that is not open polls nothing,
// except for the one tick in which the link closes a silent port before it opens it again.
void TSDIAppForm::count_signal_silence() {
    const bool open = service_.is_open();
    const bool reopening = !open && was_open_;
    was_open_ = open;
    if (service_.busy() || !isVisible() || (!open && !reopening))
        silent_ticks_ = 0;
    else if (silent_ticks_ != std::numeric_limits<std::uint32_t>::max())
        ++silent_ticks_;
    // The message changes once a second at most: 0 stands for none.
    const std::uint32_t seconds = silent_ticks_ > silence_ticks ? silent_ticks_ / ticks_per_second : 0;
    if (seconds == shown_silent_seconds_)
        return;
    shown_silent_seconds_ = seconds;
    stale_message->setText(seconds > 0 ? QStringLiteral("No signal data for %1 s").arg(seconds) : QString());
    stale_message->setVisible(seconds > 0);
}

// Once values have come, the bar says when they stopped coming, whatever stopped them; it goes with the
// next reply. Its text is set when it appears and when the language changes.
void TSDIAppForm::follow_value_age() {
    if (!reply_age_)
        return;
    if (*reply_age_ != std::numeric_limits<std::uint32_t>::max())
        ++*reply_age_;
    const bool stale = *reply_age_ > silence_ticks;
    if (stale != stale_bar->isHidden())
        return;
    if (stale)
        set_stale_text();
    stale_bar->setVisible(stale);
}

void TSDIAppForm::set_stale_text() {
    if (!reply_age_)
        return;
    const QString since =
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(last_reply_at_.time_since_epoch()).count())
            .toString(QStringLiteral("HH:mm:ss"));
    stale_bar->setText(german_
                           ? QStringLiteral("WERTE NICHT AKTUELL: keine Daten von MIV seit %1").arg(since)
                           : QStringLiteral("HODNOTY NEJSOU AKTUÁLNÍ: žádná data z MIV od %1").arg(since));
}

void TSDIAppForm::exchange_block(int block) {
    if (service_.busy() || !isVisible() || !service_.is_open())
        return;
    if (!signal_display.write_pending()) {
        service_.send(read_command(block), nullptr, 0);
        return;
    }
    // A release counts as written only once a write of its own block has gone out.
    if (service_.send(write_command(block), signal_display.block_data(block),
                      static_cast<std::uint32_t>(Tsignalypc::block_bytes(block))))
        signal_display.block_written(block);
}

void TSDIAppForm::take_block() {
    const std::uint8_t command = service_.command_number();
    for (const int block : {1, 2}) {
        if (command != reply_command(block))
            continue;
        // A reply of any other length is not this block: the display keeps what it shows.
        if (service_.data_length() != static_cast<std::uint32_t>(Tsignalypc::block_bytes(block)))
            return;
        const int first = Tsignalypc::block_first(block);
        for (int k = 0; k < Tsignalypc::block_count(block); ++k) {
            std::array<std::uint8_t, 4> bytes{};
            service_.read_data(bytes.data(), static_cast<std::uint32_t>(4 * k), 4);
            signal_display.store_received(T_signal::from_bytes(bytes.data()), first + k);
        }
        signal_display.refresh_from_received();
        silent_ticks_ = 0;
        reply_age_ = 0;
        last_reply_at_ = std::chrono::system_clock::now();
        signals_taken();
        visit_->signals_taken();
    }
}

} // namespace ovex
