/*
 * Plots the store's samples as curves over time and turns mouse actions on the plot into pausing,
 * zooming and reading values. The store holds the samples and the choice of signals; the window
 * holds one line series per chosen signal. After a change of choice, chosen_changed must run
 * before the next redraw, which expects a series for every chosen signal. What is visible follows
 * from right_ms_ and span_ms_: redraw sets the time axis from them, refills the series, then fits
 * the value axes. A timer repeats this while the window is shown, and pausing only freezes
 * right_ms_.
 */
#include "app/Trend_win.h"

#include "app/Ini_file.h"
#include "log/Message_box.h"
#include "signals/Signal_catalogue.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovex {

namespace {

const std::string section = "trend_win";
// In units of the on/off axis: the first such signal is drawn at 0 and 1, the third at 0.08 and
// 1.08.
constexpr double on_off_spread = 0.04; // steps of several on/off signals stay apart
constexpr double zoom_per_step = 1.25;

// The plot itself: a click pauses or follows, the wheel zooms, the cursor is read out.
class Trend_chart_view final : public QChartView {
public:
    Trend_chart_view(QChart* chart, Trend_win& window) : QChartView(chart), window_(window) {
        setMouseTracking(true);
        setRenderHint(QPainter::Antialiasing);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            window_.set_paused(!window_.paused());
        event->accept();
    }

    void wheelEvent(QWheelEvent* event) override {
        // Qt gives wheel movement in eighths of a degree, 120 for a usual notch of 15 degrees.
        // Finer devices send less, so a delta of 60 zooms by half a step.
        window_.zoom(event->angleDelta().y() / 120.0);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QRectF area = chart()->plotArea();
        const QDateTimeAxis* axis = window_.time_axis();
        // The width test keeps the division below away from an empty plot area. The position maps
        // linearly to time: a quarter of the way across a 300 s span reads 75 s after the left
        // edge. Outside the area the last read-out stays.
        if (area.width() > 0 && area.contains(event->position())) {
            const double from = static_cast<double>(axis->min().toMSecsSinceEpoch());
            const double to = static_cast<double>(axis->max().toMSecsSinceEpoch());
            window_.show_read_out_at(from +
                                     (event->position().x() - area.left()) / area.width() * (to - from));
        }
        QChartView::mouseMoveEvent(event);
    }

private:
    Trend_win& window_;
};

QValueAxis* value_axis(const QString& title) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    return axis;
}

// The first sample at or after ms.
std::deque<Trend_point>::const_iterator first_from(const std::deque<Trend_point>& points, double ms) {
    // A binary search, so the points must be in ascending order of ms. The result is end() when
    // there are no samples or all are older than ms, and callers test for that before using it.
    return std::lower_bound(points.begin(), points.end(), ms,
                            [](const Trend_point& point, double at) { return point.ms < at; });
}

std::optional<QString> ask_png(QWidget& parent) {
    const QString file = QFileDialog::getSaveFileName(&parent, QStringLiteral("Save image"), QString(),
                                                      QStringLiteral("PNG images (*.png)"));
    if (file.isEmpty())
        return std::nullopt;
    // "plot" becomes "plot.png", while "plot.PNG" stays as typed.
    return file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".png");
}

} // namespace

Trend_win::Trend_win(Trend_store& store, Tini_file& settings, Message_box& box)
    : QWidget(nullptr, Qt::Window), store_(store), settings_(settings), box_(box), ask_file_(ask_png) {
    setObjectName(QStringLiteral("trend_win"));
    // The main window ends the program, not this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Trend"));
    move(settings.ReadInteger(section, "Left", 120), settings.ReadInteger(section, "Top", 120));
    resize(std::max(320, settings.ReadInteger(section, "Width", 900)),
           std::max(240, settings.ReadInteger(section, "Height", 520)));

    // The order matters: chosen_changed attaches each new series to axes that build_chart must
    // already have put on the chart.
    build_chart();
    store_.choose_from_text(settings.ReadString(section, "signals", ""));
    chosen_changed();

    // The timer is only set up here; showEvent starts it and hideEvent stops it.
    redraw_timer_.setInterval(redraw_ms);
    connect(&redraw_timer_, &QTimer::timeout, this, &Trend_win::redraw_now);
}

Trend_win::~Trend_win() {
    // A hidden window has saved its geometry in hideEvent. A visible one must do it here, because
    // the base destructor no longer reaches this class's hideEvent.
    if (isVisible())
        remember_geometry();
}

void Trend_win::build_chart() {
    chart_ = new QChart;
    // On the right the names have room to be read whole.
    chart_->legend()->setAlignment(Qt::AlignRight);
    time_axis_ = new QDateTimeAxis;
    time_axis_->setFormat(QStringLiteral("HH:mm:ss"));
    time_axis_->setTickCount(7);
    chart_->addAxis(time_axis_, Qt::AlignBottom);
    temperature_axis_ = value_axis(QStringLiteral("\u00B0C"));
    chart_->addAxis(temperature_axis_, Qt::AlignLeft);
    on_off_axis_ = value_axis(QStringLiteral("on/off"));
    // The range is fixed and leaves room for shifted steps: with values of 0 and 1, the thirteenth
    // on/off signal reaches 1.48 and still fits.
    on_off_axis_->setRange(-0.25, 1.5);
    // Ticks counted from 0 in steps of 1 fall on 0 and 1 only; ticks spread evenly over this range
    // would land on fractions.
    on_off_axis_->setTickType(QValueAxis::TicksDynamic);
    on_off_axis_->setTickAnchor(0);
    on_off_axis_->setTickInterval(1);
    on_off_axis_->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(on_off_axis_, Qt::AlignRight);
    other_axis_ = value_axis(QString());
    chart_->addAxis(other_axis_, Qt::AlignRight);
    view_ = new Trend_chart_view(chart_, *this);

    save_button_ = new QPushButton(QStringLiteral("Save image"), this);
    connect(save_button_, &QPushButton::clicked, this, &Trend_win::save_image_clicked);
    state_ = new QLabel(this);
    read_out_ = new QLabel(this);
    read_out_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* bar = new QHBoxLayout;
    bar->addWidget(save_button_);
    bar->addWidget(state_);
    bar->addWidget(read_out_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);
    // Comes last because it writes to state_ and redraws through the axes made above.
    set_paused(false);
}

void Trend_win::show_trend() {
    show();
    raise();
    activateWindow();
}

void Trend_win::chosen_changed() {
    for (int signal = 0; signal < signal_count; ++signal) {
        // A reference into the array, so the assignments below change the stored pointer. Signals
        // whose line already matches the choice are left alone.
        QLineSeries*& line = series_[static_cast<std::size_t>(signal)];
        if (store_.chosen(signal) && line == nullptr) {
            line = new QLineSeries;
            line->setName(signal_name(signal));
            // The series must belong to the chart before an axis can be attached to it.
            chart_->addSeries(line);
            line->attachAxis(time_axis_);
            line->attachAxis(axis_for(signal));
        } else if (!store_.chosen(signal) && line != nullptr) {
            // removeSeries hands ownership back to the caller, so the line is deleted here; null
            // then marks the signal as not plotted.
            chart_->removeSeries(line);
            delete line;
            line = nullptr;
        }
    }
    bool others = false;
    for (const int signal : store_.chosen_signals())
        others = others || Trend_store::axis_of(signal) == Trend_axis::other;
    other_axis_->setVisible(others);
    settings_.WriteString(section, "signals", store_.chosen_text());
    redraw_now();
}

void Trend_win::set_language(bool german) {
    german_ = german;
    for (int signal = 0; signal < signal_count; ++signal) {
        if (QLineSeries* line = series(signal))
            line->setName(signal_name(signal));
    }
}

QString Trend_win::signal_name(int signal) const {
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    const std::string_view name = german_ ? entry.german : entry.czech;
    // A string_view need not end in a null byte, so its length is passed along.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed();
}

QValueAxis* Trend_win::axis_for(int signal) const {
    switch (Trend_store::axis_of(signal)) {
    case Trend_axis::temperature:
        return temperature_axis_;
    case Trend_axis::on_off:
        return on_off_axis_;
    default:
        return other_axis_;
    }
}

void Trend_win::redraw_now() {
    redraw(static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
}

void Trend_win::redraw(double now_ms) {
    // While paused, now_ms is ignored and timer redraws keep showing the same stretch of time.
    if (!paused_)
        right_ms_ = now_ms;
    double left_ms = right_ms_ - span_ms_;
    if (!paused_) {
        // Until an hour of samples fills the span, the curves start at the left edge.
        double first_ms = right_ms_;
        for (const int signal : store_.chosen_signals()) {
            if (!store_.points(signal).empty())
                first_ms = std::min(first_ms, store_.points(signal).front().ms);
        }
        // With a span of 300 s and the oldest sample 100 s old, the axis starts 100 s back. With
        // the oldest only 4 s old, or no samples at all, it starts 10 s back, so the axis never
        // shrinks below the shortest span.
        left_ms = std::min(std::max(left_ms, first_ms), right_ms_ - shortest_span_ms);
    }
    time_axis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(left_ms)),
                         QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(right_ms_)));
    int steps = 0;
    for (const int signal : store_.chosen_signals()) {
        const std::deque<Trend_point>& points = store_.points(signal);
        const bool on_off = Trend_store::axis_of(signal) == Trend_axis::on_off;
        // steps advances for on/off signals only, so other signals between them leave no gap. The
        // shift exists in the drawing alone; read_out uses the stored value.
        const double shift = on_off ? on_off_spread * steps++ : 0.0;
        auto from = first_from(points, left_ms);
        if (from != points.begin())
            --from; // the curve starts at the edge
        QList<QPointF> drawn;
        for (auto point = from; point != points.end() && point->ms <= right_ms_; ++point) {
            // An extra point at the new time with the old height makes a step instead of a slope:
            // 0 at 1000 and 1 at 2000 become (1000, 0), (2000, 0), (2000, 1). The old height
            // already includes the shift.
            if (on_off && !drawn.isEmpty())
                drawn.append(QPointF(point->ms, drawn.last().y()));
            drawn.append(QPointF(point->ms, point->value + shift));
        }
        series(signal)->replace(drawn);
    }
    fit_value_axes(left_ms, right_ms_);
}

// Only samples within the visible time count; the one redraw adds from before the left edge does
// not affect the scale.
void Trend_win::fit_value_axes(double from_ms, double to_ms) {
    for (QValueAxis* axis : {temperature_axis_, other_axis_}) {
        double low = std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::lowest();
        for (const int signal : store_.chosen_signals()) {
            if (axis_for(signal) != axis)
                continue;
            const std::deque<Trend_point>& points = store_.points(signal);
            for (auto point = first_from(points, from_ms); point != points.end() && point->ms <= to_ms;
                 ++point) {
                low = std::min(low, point->value);
                high = std::max(high, point->value);
            }
        }
        // The limits are still crossed when no sample was in range, so the axis gets a plain
        // default.
        if (low > high) {
            axis->setRange(0, 100);
            continue;
        }
        // Values from 20 to 60 get a margin of 2, giving 18 to 62 before rounding to nice ticks. A
        // constant 50 gets the minimum of 1, so the range never collapses to zero height.
        const double margin = std::max(1.0, (high - low) * 0.05);
        axis->setRange(low - margin, high + margin);
        axis->applyNiceNumbers();
    }
}

void Trend_win::set_paused(bool paused) {
    paused_ = paused;
    state_->setText(paused ? QStringLiteral("Paused (click the plot to follow)")
                           : QStringLiteral("Live (click the plot to pause)"));
    // Following again jumps to the present at once instead of at the next timer tick. Pausing
    // needs no redraw, as right_ms_ keeps the time last drawn.
    if (!paused)
        redraw_now();
}

void Trend_win::zoom(double steps) {
    // One step closer turns 300 s into 240 s. While paused the middle of the view stays in place,
    // so the right edge moves 30 s to the left; while live the right edge stays at the present.
    const double center = right_ms_ - span_ms_ / 2;
    span_ms_ = std::clamp(span_ms_ / std::pow(zoom_per_step, steps), shortest_span_ms, Trend_store::kept_ms);
    if (paused_)
        right_ms_ = center + span_ms_ / 2;
    redraw(paused_ ? right_ms_ : static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
}

QString Trend_win::read_out(double ms) const {
    const QLocale locale;
    QString text =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).toString(QStringLiteral("HH:mm:ss"));
    for (const int signal : store_.chosen_signals()) {
        const std::deque<Trend_point>& points = store_.points(signal);
        auto at = first_from(points, ms);
        // The value the signal had then: the last sample at or before the cursor.
        if (at == points.end() || at->ms > ms) {
            // Nothing was sampled by then, so the signal is left out of the text. With samples at
            // 1000 and 2000, a cursor at 1500 reads the one at 1000.
            if (at == points.begin())
                continue;
            --at;
        }
        QString value;
        switch (Trend_store::axis_of(signal)) {
        case Trend_axis::temperature:
            value = locale.toString(at->value, 'f', 1) + QStringLiteral(" \u00B0C");
            break;
        case Trend_axis::on_off:
            value = at->value != 0 ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case Trend_axis::other:
            value = locale.toString(at->value, 'f', 0);
            break;
        }
        text += QStringLiteral("   ") + signal_name(signal) + QStringLiteral(": ") + value;
    }
    return text;
}

void Trend_win::show_read_out_at(double ms) {
    read_out_->setText(read_out(ms));
}

void Trend_win::save_image_clicked() {
    if (const std::optional<QString> file = ask_file_(*this))
        save_image(*file);
}

bool Trend_win::save_image(const QString& file) {
    // Grabs the chart view alone, without the button and labels above it, and writes PNG whatever
    // the file name says.
    if (view_->grab().save(file, "PNG"))
        return true;
    box_.show(Message_kind::error, "File write error occurred!");
    return false;
}

void Trend_win::remember_geometry() {
    // x and y include the window frame while width and height do not, which matches move and
    // resize in the constructor.
    settings_.WriteInteger(section, "Left", x());
    settings_.WriteInteger(section, "Top", y());
    settings_.WriteInteger(section, "Width", width());
    settings_.WriteInteger(section, "Height", height());
}

void Trend_win::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer first fires after a full interval, so without this the window would open with an
    // outdated plot.
    redraw_now();
    redraw_timer_.start();
}

void Trend_win::hideEvent(QHideEvent* event) {
    redraw_timer_.stop();
    remember_geometry();
    QWidget::hideEvent(event);
}

} // namespace ovex

#include "moc_Trend_win.cpp"
