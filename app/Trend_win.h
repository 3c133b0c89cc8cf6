#pragma once

#include "app/Trend_view.h"
#include "app/Window_memory.h"
#include "signals/Trend_store.h"

// Qt after the core: its keyword macros would otherwise rewrite core names.
#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCPAxis;
class QCPGraph;
class QCPRange;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace ovex {

// The chosen signals plotted against time: temperatures on the left axis in degrees, on/off signals as steps
// on a right axis, other values on a second right axis when there are any; each curve in a colour of its
// own. The view follows the newest samples. A click pauses it where it is (another click follows again); the
// wheel zooms around the pointer and dragging pans, both pausing; a double click follows again at the span
// shown. The line above the plot reads the curves at the cursor. "Save image" writes the plot as a PNG file
// with the time span and the port. The window redraws on its own timer, never in the service tick.
class Trend_win final : public QWidget, public Trend_view {
    Q_OBJECT

public:
    static constexpr int redraw_ms = 500;
    static constexpr double shortest_span_ms = 10'000;
    static constexpr double default_span_ms = 300'000;
    // Curves have distinct colours up to this many; beyond it the colours come again with a dash pattern.
    static constexpr int colours = 12;

    // store, settings and box must outlive the window.
    Trend_win(Trend_store& store, Tini_file& settings, Message_box& box);
    ~Trend_win() override;

    void show_trend() override;
    void chosen_changed() override;
    void show_chosen() override;
    void set_language(bool german) override;
    void set_port_source(std::function<std::string()> port) override { port_ = std::move(port); }
    void set_placer(Placer placer) override { placer_ = std::move(placer); }
    void remember_place() override { place_memory_.remember(); }
    QWidget* widget() override { return this; }
    // The least client area the window is made.
    static constexpr int least_width = 320;
    static constexpr int least_height = 240;

    // Redraws the curves from the store as at time now (milliseconds since the epoch).
    void redraw(double now_ms);

    // The file "Save image" writes, asked for with the proposed file; the program asks with a dialog,
    // tests answer themselves.
    using File_runner = std::function<std::optional<QString>(QWidget& parent, const QString& proposed)>;
    void set_file_runner(File_runner runner) { ask_file_ = std::move(runner); }
    // "ovex-trend-YYYY-MM-DD-hhmmss-COMn.png" for the time given, in the user's pictures or documents folder.
    QString proposed_image_file(const QDateTime& now) const;
    // What the picture says above the plot: the date, the time span shown and the port.
    QString image_caption() const;
    // The plot as "Save image" writes it, the caption above it.
    QImage image() const;
    // Writes the image as PNG; a box says so when it cannot.
    bool save_image(const QString& file);

    // Paused: the view stays where it is while samples come in.
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    // The time span shown.
    double span_ms() const;
    // The read-out of every curve at time ms, as the line above the plot shows it for the cursor.
    QString read_out(double ms) const;
    void show_read_out_at(double ms);

    QCustomPlot* plot() const { return plot_; }
    // Null for a signal that is not plotted.
    QCPGraph* graph(int signal) const { return graphs_.at(static_cast<std::size_t>(signal)); }
    QCPAxis* time_axis() const;
    QCPAxis* value_axis(int signal) const;
    QPushButton* save_button() const { return save_button_; }
    QLabel* read_out_label() const { return read_out_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build_plot();
    void build_axes();
    void build_bar();
    void add_graph(int signal);
    void remove_graph(int signal);
    void refill_graphs();
    void append_new_samples();
    void follow_newest(double now_ms);
    void set_view(double from_ms, double to_ms);
    void view_changed(const QCPRange& range);
    void fit_value_axes();
    void redraw_now();
    void show_state();
    // The signals with a curve, lowest number first.
    std::vector<int> plotted_signals() const;
    void save_image_clicked();
    void plot_pressed(QMouseEvent* event);
    void plot_released(QMouseEvent* event);
    void plot_double_clicked();
    void plot_moved(QMouseEvent* event);
    QString signal_name(int signal) const;
    QString port_shown() const;
    int free_colour_slot() const;

    Trend_store& store_;
    Tini_file& settings_;
    Message_box& box_;
    std::function<std::string()> port_;
    bool german_ = true;
    bool paused_ = false;
    // The span a following view shows: the default until the user zooms.
    double follow_span_ms_ = default_span_ms;
    // Set while the window moves the view itself, so that only the user's moves pause it.
    bool moving_view_ = false;
    // A press that has not moved the view is a click; the release that ends a double click is none.
    bool press_moved_view_ = false;
    bool release_after_double_click_ = false;
    std::size_t drawn_takes_ = 0;
    // Kept in the section "trend_win", beside the chosen signals.
    Window_memory place_memory_;
    // The settings gave a usable place, or the placer has placed the window.
    bool placed_ = false;
    Placer placer_;
    QTimer redraw_timer_;
    QCustomPlot* plot_ = nullptr;
    QCPAxis* on_off_axis_ = nullptr;
    QCPAxis* other_axis_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* read_out_ = nullptr;
    std::array<QCPGraph*, signal_count> graphs_{};
    // Each plotted signal's place in the palette, kept while it is plotted; -1 for the others.
    std::array<int, signal_count> colour_slot_{};
    File_runner ask_file_;
};

} // namespace ovex
