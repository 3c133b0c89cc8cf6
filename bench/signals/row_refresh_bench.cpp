// What one signal reply costs the rows of the signal display: the main window's display, built on a window
// of its own and shown, takes the simulated plant's replies at the program's rhythm (a block every 250 ms of
// plant time, the two in turn), one row forced by the technician, another holding typed text not yet taken.
// Each reply is stored and refreshed (take_reply), then the window system runs its events, where the rows
// that changed are drawn again (run_redraws). Prints the wall and CPU time of both per reply with the
// machine's load. Instructions per reply, which do not depend on the load: bench/row_refresh.sh runs this
// under callgrind, one function collected at a time.
//   row_refresh_bench [replies]   (default 4000, after 20 that settle the rows and are not counted)
#include "bench/support/bench_figures.h"
#include "signals/TconfEdit.h"
#include "signals/Tsignalypc.h"
#include "tools/miv_sim/Sim_signals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr std::size_t warm_up = 20;
constexpr auto reply_every = std::chrono::milliseconds(250);
constexpr int forced_signal = 36; // an output, ticked as the technician ticks it
constexpr int typed_signal = 3;   // a temperature with a value typed and not yet taken
constexpr std::uint16_t scheme = 7;

double thread_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

struct Cost {
    double wall_us = 0;
    double cpu_us = 0;
};

template <typename Work> Cost timed(Work work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = thread_cpu_us();
    work();
    return {std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count(),
            thread_cpu_us() - cpu};
}

// As the main window takes a reply: every record into the received set, then the refresh.
void store_and_refresh(ovex::Tsignalypc& display, int block, const std::vector<std::uint8_t>& data) {
    const int first = ovex::Tsignalypc::block_first(block);
    for (int k = 0; k < ovex::Tsignalypc::block_count(block); ++k)
        display.store_received(ovex::T_signal::from_bytes(data.data() + 4 * k), first + k);
    display.refresh_from_received();
}

// The counted replies go through these two, the ones before them do not.
[[gnu::noinline]] void take_reply(ovex::Tsignalypc& display, int block,
                                  const std::vector<std::uint8_t>& data) {
    store_and_refresh(display, block, data);
}

[[gnu::noinline]] void run_redraws() {
    QCoreApplication::processEvents();
}

// What the rows did in the counted replies: texts written, palettes changed, controls painted.
class Row_events final : public QObject {
public:
    void watch(ovex::Tsignalypc& display) {
        for (int signal = 0; signal < ovex::signal_count; ++signal) {
            ovex::TconfEdit* row = display.row(signal);
            if (row == nullptr)
                continue;
            for (QWidget* control :
                 {static_cast<QWidget*>(row->value_edit), static_cast<QWidget*>(row->kind_chooser),
                  static_cast<QWidget*>(row->state_chooser), static_cast<QWidget*>(row->force_box),
                  static_cast<QWidget*>(row->name_label)})
                control->installEventFilter(this);
            QObject::connect(row->value_edit, &QLineEdit::textChanged, this, [this] { ++texts; });
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (counting && event->type() == QEvent::PaletteChange)
            ++palettes;
        if (counting && event->type() == QEvent::Paint)
            ++(qobject_cast<QLineEdit*>(watched) != nullptr ? edit_paints : other_paints);
        return false;
    }
    bool counting = false;
    unsigned long texts = 0, palettes = 0, edit_paints = 0, other_paints = 0;

private:
    using QObject::connect;
};

void print_costs(const char* what, const std::vector<double>& samples) {
    const ovex::bench::Spread spread = ovex::bench::spread_of(samples);
    std::printf("  %-28s median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, spread.median, spread.p99,
                spread.max);
}

} // namespace

int main(int argc, char** argv) {
    using namespace ovex::bench;
    const std::size_t replies = count_argument(argc, argv, 1, 4000);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1300, 720);
    ovex::Tsignalypc display;
    display.build(&window, 30, 180, false, window.height(), true);
    window.show();

    ovex::sim::Sim_signals plant(scheme);
    plant.enable_dynamics();
    std::chrono::microseconds now{0};
    std::size_t index = 0;
    const auto next_block = [&] {
        now += reply_every;
        plant.advance(now);
        return index++ % 2 == 0 ? 1 : 2;
    };
    for (std::size_t k = 0; k < warm_up; ++k) {
        if (k == 2) {
            display.row(forced_signal)->force_box->click();
            ovex::TconfEdit& typed = *display.row(typed_signal);
            typed.value_edit->setFocus();
            typed.value_edit->selectAll();
            typed.value_edit->insert(QStringLiteral("45.5"));
        }
        const int block = next_block();
        store_and_refresh(display, block, plant.block(block, now));
        QCoreApplication::processEvents();
    }

    Row_events events;
    events.watch(display);
    events.counting = true;
    std::vector<double> take_wall, take_cpu, redraw_wall, redraw_cpu;
    for (std::size_t k = 0; k < replies; ++k) {
        const int block = next_block();
        const std::vector<std::uint8_t> data = plant.block(block, now);
        const Cost take = timed([&] { take_reply(display, block, data); });
        const Cost redraw = timed([] { run_redraws(); });
        take_wall.push_back(take.wall_us);
        take_cpu.push_back(take.cpu_us);
        redraw_wall.push_back(redraw.wall_us);
        redraw_cpu.push_back(redraw.cpu_us);
    }
    const double n = static_cast<double>(replies);
    std::printf("signal display, %zu replies of the simulated plant, row %d forced, row %d typed%s\n",
                replies, forced_signal, typed_signal,
                display.row(typed_signal)->holds_typed_text() ? "" : " (NOT HELD)");
    std::printf("  a reply: %.2f texts written, %.2f palettes changed, %.2f edits and %.2f other controls "
                "painted\n",
                static_cast<double>(events.texts) / n, static_cast<double>(events.palettes) / n,
                static_cast<double>(events.edit_paints) / n, static_cast<double>(events.other_paints) / n);
    print_costs("refresh, wall", take_wall);
    print_costs("refresh, CPU", take_cpu);
    print_costs("redraws, wall", redraw_wall);
    print_costs("redraws, CPU", redraw_cpu);
    std::printf("row refresh median %.1f us CPU, redraws median %.1f us CPU a reply  %s\n",
                spread_of(take_cpu).median, spread_of(redraw_cpu).median, load_text().c_str());
    return 0;
}
