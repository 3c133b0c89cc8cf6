#pragma once

#include "app/Trend_view.h"
#include "signals/Trend_store.h"

// Qt after the core: its keyword macros would otherwise rewrite core names.
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace ovex {

// The chosen signals plotted against time: temperatures on the left axis in degrees, on/off signals as steps
// on a right axis, other values on a second right axis when there are any. The view follows the newest
// samples until a click pauses it (another click follows again); the wheel zooms the time span between
// 10 seconds and the hour kept; the line above the plot reads the curves at the cursor. "Save image" writes
// the plot as a PNG file. The window redraws on its own timer, never in the service tick.
class Trend_win final : public QWidget, public Trend_view {
    Q_OBJECT

public:
    static constexpr int redraw_ms = 500;
    static constexpr double shortest_span_ms = 10'000;
    static constexpr double default_span_ms = 300'000;

    // store, settings and box must outlive the window.
    Trend_win(Trend_store& store, Tini_file& settings, Message_box& box);
    ~Trend_win() override;

    void show_trend() override;
    void chosen_changed() override;
    void set_language(bool german) override;
    QWidget* widget() override { return this; }

    // Redraws the curves from the store as at time now (milliseconds since the epoch).
    void redraw(double now_ms);
    // The file "Save image" writes; the program asks with a dialog, tests answer themselves.
    using File_runner = std::function<std::optional<QString>(QWidget& parent)>;
    void set_file_runner(File_runner runner) { ask_file_ = std::move(runner); }
    // Writes the plot as PNG; a box says so when it cannot.
    bool save_image(const QString& file);

    void set_paused(bool paused);
    bool paused() const { return paused_; }
    // Zooms by wheel steps (positive: closer).
    void zoom(double steps);
    double span_ms() const { return span_ms_; }
    // The read-out of every curve at time ms, as the line above the plot shows it for the cursor.
    QString read_out(double ms) const;
    void show_read_out_at(double ms);

    QChart* chart() const { return chart_; }
    QChartView* plot() const { return view_; }
    // Null for a signal that is not plotted.
    QLineSeries* series(int signal) const { return series_.at(static_cast<std::size_t>(signal)); }
    QDateTimeAxis* time_axis() const { return time_axis_; }
    QPushButton* save_button() const { return save_button_; }
    QLabel* read_out_label() const { return read_out_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build_chart();
    void redraw_now();
    void save_image_clicked();
    void remember_geometry();
    QString signal_name(int signal) const;
    QValueAxis* axis_for(int signal) const;
    void fit_value_axes(double from_ms, double to_ms);

    Trend_store& store_;
    Tini_file& settings_;
    Message_box& box_;
    bool german_ = true;
    bool paused_ = false;
    double span_ms_ = default_span_ms;
    double right_ms_ = 0;
    QTimer redraw_timer_;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QDateTimeAxis* time_axis_ = nullptr;
    QValueAxis* temperature_axis_ = nullptr;
    QValueAxis* on_off_axis_ = nullptr;
    QValueAxis* other_axis_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* read_out_ = nullptr;
    std::array<QLineSeries*, signal_count> series_{};
    File_runner ask_file_;
};

} // namespace ovex
