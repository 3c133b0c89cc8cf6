/*
 * Draws the signals chosen in the store as curves against time, in a window of its own. A timer
 * that runs only while the window is shown leads to redraw, which appends new samples to the
 * graphs, moves the time axis unless the view is paused, fits the value axes and queues a replot.
 * A change of the chosen signals adds or removes graphs and then refills them all. A change of the
 * time axis that the window did not make itself counts as the user's and pauses the view. The
 * read-out takes its values from the store, the saved image from the plot as shown.
 */
#include "app/Trend_win.h"

#include "app/Ini_file.h"
#include "app/Qcustomplot.h"
#include "app/Trend_legend.h"
#include "app/User_folder.h"
#include "app/Window_placement.h"
#include "log/Message_box.h"
#include "serial/Port_names.h"
#include "signals/Signal_catalogue.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ovex {

namespace {

const std::string section = "trend_win";
constexpr double on_off_spread = 0.04; // steps of several on/off signals stay apart
constexpr int caption_height = 28;

// Twelve colours told apart on white, also by most colour-blind eyes (the CIE76 distance of any two is above
// 25); then the same colours dashed, dotted and so on.
constexpr std::array<QRgb, Trend_win::colours> palette{0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e,
                                                       0x9467bd, 0x8c564b, 0xe377c2, 0x17becf,
                                                       0x7f7f7f, 0xbcbd22, 0x000000, 0x00008b};
constexpr std::array<Qt::PenStyle, 5> dashes{Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                             Qt::DashDotDotLine};

// One device pixel wide whatever the zoom: the painter draws such lines directly, where a wider pen is
// stroked as an outline and filled, which for an hour of samples cost most of a redraw.
QPen pen_of_slot(int slot) {
    // Slot 13, for example, gets colour 13 % 12 = 1 and dash pattern 13 / 12 = 1, the second of
    // each. The patterns wrap too, so slot 60 looks like slot 0 again.
    QPen pen{QColor(palette[static_cast<std::size_t>(slot % Trend_win::colours)])};
    pen.setWidthF(1);
    pen.setCosmetic(true);
    pen.setStyle(dashes[static_cast<std::size_t>(slot / Trend_win::colours) % dashes.size()]);
    return pen;
}

// The store counts in milliseconds, while QCustomPlot's date ticker takes axis keys as seconds
// since the epoch: 1500 ms is key 1.5. ms_of is the way back.
double key_of(double ms) {
    return ms / 1000.0;
}

double ms_of(double key) {
    return key * 1000.0;
}

// The first sample at or after ms.
std::deque<Trend_point>::const_iterator first_from(const std::deque<Trend_point>& points, double ms) {
    // A binary search, so the points must be in ascending order of ms. It gives end() when all
    // samples are older than ms or there are none.
    return std::lower_bound(points.begin(), points.end(), ms,
                            [](const Trend_point& point, double at) { return point.ms < at; });
}

// Shows as much of its text as fits and never asks the window for more room: the read-out of many curves
// is far wider than the window. The whole text is in the tool-tip.
class Elided_label final : public QLabel {
public:
    explicit Elided_label(QWidget* parent) : QLabel(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void set_full_text(const QString& text) {
        // The label holds the whole text and shortens it only while painting, so a wider window
        // shows more of it without a new call.
        setText(text);
        setToolTip(text);
    }

    // No width is asked for; the height follows the font, so the bar keeps its height whatever the
    // text.
    QSize sizeHint() const override { return {0, fontMetrics().height() + 4}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

std::optional<QString> ask_png(QWidget& parent, const QString& proposed) {
    const QString file = QFileDialog::getSaveFileName(&parent, QStringLiteral("Save image"), proposed,
                                                      QStringLiteral("PNG images (*.png)"));
    // A cancelled dialog gives an empty name, which the caller must see as "write nothing".
    if (file.isEmpty())
        return std::nullopt;
    return file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".png");
}

} // namespace

std::unique_ptr<Trend_view> make_trend_view(Trend_store& store, Tini_file& settings, Message_box& box) {
    return std::make_unique<Trend_win>(store, settings, box);
}

Trend_win::Trend_win(Trend_store& store, Tini_file& settings, Message_box& box)
    : QWidget(nullptr, Qt::Window), store_(store), settings_(settings), box_(box),
      place_memory_(*this, settings, section, QSize(least_width, least_height)), ask_file_(ask_png) {
    setObjectName(QStringLiteral("trend_win"));
    // The main window ends the program, not this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Trend"));
    // The array starts as zeros, and free_colour_slot would take those for signals holding slot 0;
    // -1 marks a signal without a slot.
    colour_slot_.fill(-1);
    // A stored place is used where the window can be taken hold of on a screen; any other, or none,
    // leaves the window its default size, and the placer its place when it is first shown.
    resize(900, 520);
    placed_ = place_memory_.restore();

    // The order matters: build_bar puts the plot into the layout, and show_chosen needs the axes,
    // the legend and the graphs' plot to exist.
    build_plot();
    build_bar();
    store_.choose_from_text(settings.ReadString(section, "signals", ""));
    // Not chosen_changed, which would write the choice just read back to the settings.
    show_chosen();

    // Only the interval is set here; showEvent starts the timer.
    redraw_timer_.setInterval(redraw_ms);
    connect(&redraw_timer_, &QTimer::timeout, this, &Trend_win::redraw_now);
}

Trend_win::~Trend_win() {
    // Once the QWidget base is being destroyed, this class's hideEvent is no longer reached, so a
    // window still open at the end has its place stored here.
    place_memory_.remember();
}

void Trend_win::build_plot() {
    plot_ = new QCustomPlot(this);
    // However many curves and names, the plot never asks the window to grow.
    plot_->setMinimumSize(240, 160);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // add_graph makes the legend entries itself through add_legend_entry; automatic ones would
    // list each curve twice.
    plot_->setAutoAddPlottableToLegend(false);
    build_axes();
    // The names on the right, where they have room to be read whole, one under the other from the top.
    auto* side = new QCPLayoutGrid;
    plot_->plotLayout()->addElement(0, 1, side);
    // Stretch factors must be above zero, so a tiny one keeps the legend's column as narrow as its
    // content allows and leaves the rest to the curves.
    plot_->plotLayout()->setColumnStretchFactor(1, 0.001);
    plot_->axisRect()->insetLayout()->take(plot_->legend);
    side->addElement(0, 0, plot_->legend);
    // An empty element that takes the height left over, which holds the legend at the top.
    side->addElement(1, 0, new QCPLayoutElement(plot_));
    side->setRowStretchFactor(0, 0.001);
    plot_->legend->setVisible(true);
    plot_->legend->setBorderPen(Qt::NoPen);
    connect(plot_, &QCustomPlot::mousePress, this, &Trend_win::plot_pressed);
    connect(plot_, &QCustomPlot::mouseRelease, this, &Trend_win::plot_released);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, &Trend_win::plot_double_clicked);
    connect(plot_, &QCustomPlot::mouseMove, this, &Trend_win::plot_moved);
}

void Trend_win::build_axes() {
    QCPAxisRect* area = plot_->axisRect();
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    ticker->setTickCount(7);
    plot_->xAxis->setTicker(ticker);
    plot_->yAxis->setLabel(QStringLiteral("\u00B0C"));
    on_off_axis_ = plot_->yAxis2;
    on_off_axis_->setVisible(true);
    on_off_axis_->setLabel(QStringLiteral("on/off"));
    // fit_value_axes leaves this axis alone, so the range stays fixed. It has room below 0 and
    // above 1 for the lifted steps: the fourth on/off curve, for instance, runs between 0.12 and
    // 1.12.
    on_off_axis_->setRange(-0.25, 1.5);
    auto steps = QSharedPointer<QCPAxisTickerFixed>::create();
    steps->setTickStep(1);
    // Without scaling the step stays exactly 1, so the labels are the two states 0 and 1, with
    // nothing between them however tall the plot is.
    steps->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    on_off_axis_->setTicker(steps);
    other_axis_ = area->addAxis(QCPAxis::atRight);
    other_axis_->setVisible(false);
    // The wheel and the drag move time only; the value axes fit what is shown.
    area->setRangeDrag(Qt::Horizontal);
    area->setRangeZoom(Qt::Horizontal);
    area->setRangeDragAxes(plot_->xAxis, nullptr);
    area->setRangeZoomAxes(plot_->xAxis, nullptr);
    // QCPAxis has two rangeChanged signals, hence qOverload. The call comes directly from within
    // setRange, which is what lets set_view mark its own changes with a flag.
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &Trend_win::view_changed);
}

void Trend_win::build_bar() {
    save_button_ = new QPushButton(QStringLiteral("Save image"), this);
    connect(save_button_, &QPushButton::clicked, this, &Trend_win::save_image_clicked);
    state_ = new QLabel(this);
    read_out_ = new Elided_label(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(save_button_);
    bar->addWidget(state_);
    bar->addWidget(read_out_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(plot_, 1);
    show_state();
}

QCPAxis* Trend_win::time_axis() const {
    return plot_->xAxis;
}

// add_graph ties a curve to this axis and fit_value_axes groups the curves by it, so the answer
// for a signal must stay the same while it is plotted.
QCPAxis* Trend_win::value_axis(int signal) const {
    switch (Trend_store::axis_of(signal)) {
    case Trend_axis::temperature:
        return plot_->yAxis;
    case Trend_axis::on_off:
        return on_off_axis_;
    default:
        return other_axis_;
    }
}

void Trend_win::show_trend() {
    // Runs once at most: a restored place or the first placing sets placed_, and nothing clears
    // it. Without a placer the window simply comes forward.
    if (!placed_ && placer_) {
        // Never smaller than its controls take: the window would grow past the place once shown (with
        // Windows' faces its bar is wider than the least plot).
        placer_(*this, QSize(least_width, least_height).expandedTo(minimumSizeHint()));
        // The program's choice, not the user's: nothing to remember.
        place_memory_.placed();
        placed_ = true;
    }
    bring_forward(*this);
}

void Trend_win::chosen_changed() {
    show_chosen();
    settings_.WriteString(section, "signals", store_.chosen_text());
}

void Trend_win::show_chosen() {
    // Only the differences are applied, so a signal that stays chosen keeps its graph and its
    // colour.
    for (int signal = 0; signal < signal_count; ++signal) {
        if (store_.chosen(signal) && graph(signal) == nullptr)
            add_graph(signal);
        else if (!store_.chosen(signal) && graph(signal) != nullptr)
            remove_graph(signal);
    }
    bool others = false;
    for (const int signal : store_.chosen_signals())
        others = others || Trend_store::axis_of(signal) == Trend_axis::other;
    other_axis_->setVisible(others);
    // All graphs are refilled, not just the new ones: the lift of an on/off curve depends on how
    // many on/off curves come before it, so adding or removing one shifts those after it.
    refill_graphs();
    redraw_now();
}

// Gives the lowest slot not in use. With slots 0, 1 and 2 taken and 1 given up, the next curve
// gets 1. The loop ends because the array can hold no more than signal_count different slots.
int Trend_win::free_colour_slot() const {
    for (int slot = 0;; ++slot) {
        if (std::find(colour_slot_.begin(), colour_slot_.end(), slot) == colour_slot_.end())
            return slot;
    }
}

void Trend_win::add_graph(int signal) {
    const auto index = static_cast<std::size_t>(signal);
    colour_slot_[index] = free_colour_slot();
    QCPGraph* line = plot_->addGraph(plot_->xAxis, value_axis(signal));
    line->setName(signal_name(signal));
    line->setPen(pen_of_slot(colour_slot_[index]));
    add_legend_entry(*plot_->legend, *line);
    // The line keeps the value of the earlier sample until the next one, so a switch shows as an
    // upright edge and not as a slope.
    if (Trend_store::axis_of(signal) == Trend_axis::on_off)
        line->setLineStyle(QCPGraph::lsStepLeft);
    graphs_[index] = line;
}

void Trend_win::remove_graph(int signal) {
    const auto index = static_cast<std::size_t>(signal);
    // The plot owns the graph and deletes it here. The pointer must then become null, since
    // plotted_signals and graph() take null to mean "not plotted".
    plot_->removeGraph(graphs_[index]);
    graphs_[index] = nullptr;
    colour_slot_[index] = -1;
}

void Trend_win::set_language(bool german) {
    german_ = german;
    for (int signal = 0; signal < signal_count; ++signal) {
        if (QCPGraph* line = graph(signal))
            line->setName(signal_name(signal));
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString Trend_win::signal_name(int signal) const {
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    const std::string_view name = german_ ? entry.german : entry.czech;
    // A string_view need not end in a zero byte, so its size is passed along.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed();
}

// Every sample the store keeps, the on/off steps each lifted a little so that they stay apart.
void Trend_win::refill_graphs() {
    int steps = 0;
    for (const int signal : plotted_signals()) {
        const bool on_off = Trend_store::axis_of(signal) == Trend_axis::on_off;
        // The first on/off curve is not lifted, the second by 0.04, the third by 0.08.
        // append_new_samples must count in the same way, or a curve would jump where the new
        // samples begin.
        const double shift = on_off ? on_off_spread * steps++ : 0.0;
        QVector<QCPGraphData> data;
        data.reserve(static_cast<qsizetype>(store_.points(signal).size()));
        for (const Trend_point& point : store_.points(signal))
            data.append(QCPGraphData(key_of(point.ms), point.value + shift));
        // The true says that the data are sorted already, which saves a sort and relies on the
        // store's points being in order of time.
        graph(signal)->data()->set(data, true);
    }
    drawn_takes_ = store_.takes();
}

// The samples taken since the last redraw; those the store has dropped go too.
void Trend_win::append_new_samples() {
    // Nothing has been taken since the graphs were last brought up to date, so they already match
    // the store.
    if (store_.takes() == drawn_takes_)
        return;
    int steps = 0;
    for (const int signal : plotted_signals()) {
        const bool on_off = Trend_store::axis_of(signal) == Trend_axis::on_off;
        // Counted before the check for an empty store below, so that a signal without samples
        // still uses up its step and the others keep the lift refill_graphs gave them.
        const double shift = on_off ? on_off_spread * steps++ : 0.0;
        const std::deque<Trend_point>& points = store_.points(signal);
        QCPDataContainer<QCPGraphData>& data = *graph(signal)->data();
        if (points.empty()) {
            data.clear();
            continue;
        }
        data.removeBefore(key_of(points.front().ms));
        // With no data left, -1 lies before any sample time since the epoch, so all the store's
        // points are added. That also covers a window hidden so long that everything it had drawn
        // has been dropped.
        const double last_ms = data.isEmpty() ? -1 : ms_of((data.constEnd() - 1)->key);
        for (auto point = std::upper_bound(points.begin(), points.end(), last_ms,
                                           [](double at, const Trend_point&p) { return at < p.ms; });
             point != points.end(); ++point)
            data.add(QCPGraphData(key_of(point->ms), point->value + shift));
    }
    drawn_takes_ = store_.takes();
}

void Trend_win::redraw_now() {
    redraw(static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
}

void Trend_win::redraw(double now_ms) {
    append_new_samples();
    // Samples are appended while paused too, so following again needs no refill; only the time
    // axis stands still.
    if (!paused_)
        follow_newest(now_ms);
    fit_value_axes();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// The span ends now; until samples fill it, the curves start at the left edge.
void Trend_win::follow_newest(double now_ms) {
    double first_ms = now_ms;
    for (const int signal : plotted_signals()) {
        if (!store_.points(signal).empty())
            first_ms = std::min(first_ms, store_.points(signal).front().ms);
    }
    // With the span at 300 s and the oldest sample 60 s old, the view starts at that sample and is
    // 60 s wide. With the oldest only 5 s old, the last term widens it to the shortest span of 10
    // s.
    const double from_ms = std::min(std::max(now_ms - follow_span_ms_, first_ms), now_ms - shortest_span_ms);
    set_view(from_ms, now_ms);
}

void Trend_win::set_view(double from_ms, double to_ms) {
    // setRange calls view_changed before it returns. The flag makes that call do nothing; without
    // it each redraw of a following view would pause it.
    moving_view_ = true;
    plot_->xAxis->setRange(key_of(from_ms), key_of(to_ms));
    moving_view_ = false;
}

double Trend_win::span_ms() const {
    return ms_of(plot_->xAxis->range().size());
}

// The user dragged or zoomed: the view stays where they put it, its span within what the store keeps.
void Trend_win::view_changed(const QCPRange& range) {
    if (moving_view_)
        return;
    // A zoom to 4 s is widened to 10 s around the same centre, and one beyond kept_ms is narrowed
    // to it. The inner set_view does not come back in here, because of its flag.
    const double span = std::clamp(ms_of(range.size()), shortest_span_ms, Trend_store::kept_ms);
    if (span != ms_of(range.size())) {
        const double centre = ms_of(range.center());
        set_view(centre - span / 2, centre + span / 2);
    }
    press_moved_view_ = true;
    // Remembered so that following again, by click or double click, keeps the width the user
    // chose.
    follow_span_ms_ = span;
    if (!paused_)
        set_paused(true);
    fit_value_axes();
}

void Trend_win::fit_value_axes() {
    // Only values within the visible time count, so a peak that has moved out of view no longer
    // flattens the curves.
    const QCPRange shown = plot_->xAxis->range();
    for (QCPAxis* axis : {plot_->yAxis, other_axis_}) {
        bool found = false;
        QCPRange values;
        for (const int signal : plotted_signals()) {
            if (value_axis(signal) != axis)
                continue;
            bool in_graph = false;
            const QCPRange range = graph(signal)->getValueRange(in_graph, QCP::sdBoth, shown);
            if (!in_graph)
                continue;
            values = found
                         ? QCPRange(std::min(values.lower, range.lower), std::max(values.upper, range.upper))
                         : range;
            found = true;
        }
        if (!found) {
            // With no curve on the axis, or none with data in view, a plain range stands in for
            // the uninitialised one.
            axis->setRange(0, 100);
            continue;
        }
        // Values from 20 to 60 get 5% of 40, so the axis runs from 18 to 62. A flat curve at 21
        // gets the least margin of 1, from 20 to 22, and never a range of zero height.
        const double margin = std::max(1.0, values.size() * 0.05);
        axis->setRange(values.lower - margin, values.upper + margin);
    }
}

void Trend_win::set_paused(bool paused) {
    paused_ = paused;
    show_state();
    // Jumps to the newest samples at once instead of at the next tick of the timer.
    if (!paused)
        redraw_now();
}

void Trend_win::show_state() {
    state_->setText(paused_ ? QStringLiteral("Paused (click the plot to follow)")
                            : QStringLiteral("Live (click the plot to pause)"));
}

std::vector<int> Trend_win::plotted_signals() const {
    std::vector<int> plotted;
    for (int signal = 0; signal < signal_count; ++signal) {
        if (graph(signal) != nullptr)
            plotted.push_back(signal);
    }
    return plotted;
}

void Trend_win::plot_pressed(QMouseEvent*) {
    // A wheel zoom sets this flag without any press, so it has to be cleared here, or the next
    // click would be taken for a drag.
    press_moved_view_ = false;
}

// A click that moved nothing pauses or follows; a drag has paused already.
void Trend_win::plot_released(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A double click arrives as press, release, double click, release. The first release toggles
    // the pause, the double click follows again, and this last release must not toggle once more.
    if (release_after_double_click_) {
        release_after_double_click_ = false;
        return;
    }
    if (!press_moved_view_)
        set_paused(!paused_);
}

void Trend_win::plot_double_clicked() {
    release_after_double_click_ = true;
    set_paused(false);
}

void Trend_win::plot_moved(QMouseEvent* event) {
    // Outside the axes, over the legend or the labels, the last read-out stays.
    if (plot_->axisRect()->rect().contains(event->position().toPoint()))
        show_read_out_at(ms_of(plot_->xAxis->pixelToCoord(event->position().x())));
}

QString Trend_win::read_out(double ms) const {
    const QLocale locale;
    QString text =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).toString(QStringLiteral("HH:mm:ss"));
    for (const int signal : store_.chosen_signals()) {
        const std::deque<Trend_point>& points = store_.points(signal);
        // With samples at 1000 and 2000 ms, a cursor at 1500 finds 2000 and steps back to 1000,
        // while one at 2000 uses that sample itself. Before the first sample, or without samples,
        // the signal is left out.
        auto at = first_from(points, ms);
        // The value the signal had then: the last sample at or before the cursor.
        if (at == points.end() || at->ms > ms) {
            if (at == points.begin())
                continue;
            --at;
        }
        QString value;
        switch (signal_catalogue()[static_cast<std::size_t>(signal)].kind) {
        case kind_onoff:
            value = at->value != 0 ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case kind_vent:
            value = locale.toString(at->value, 'f', 0);
            break;
        default:
            value = locale.toString(at->value, 'f', 1);
            if (is_temperature(signal))
                value += QStringLiteral(" \u00B0C");
            break;
        }
        text += QStringLiteral("   ") + signal_name(signal) + QStringLiteral(": ") + value;
    }
    return text;
}

void Trend_win::show_read_out_at(double ms) {
    // The cast holds because build_bar makes read_out_ an Elided_label; the header knows it only
    // as a QLabel.
    static_cast<Elided_label*>(read_out_)->set_full_text(read_out(ms));
}

// The port comes from the settings file: only a port's name goes into a file name.
QString Trend_win::port_shown() const {
    // Without a port source, or with text that is no port name, the result is empty and the
    // callers leave the port out.
    const std::string port = port_ ? port_() : std::string();
    return is_port_name(port) ? QString::fromStdString(port) : QString();
}

QString Trend_win::proposed_image_file(const QDateTime& now) const {
    // The quotes keep the name's letters as they are; otherwise the d in it would turn into the
    // day.
    QString name = now.toString(QStringLiteral("'ovex-trend-'yyyy-MM-dd-HHmmss"));
    if (const QString port = port_shown(); !port.isEmpty())
        name += QLatin1Char('-') + port;
    return QDir(user_folder(QStandardPaths::PicturesLocation)).filePath(name + QStringLiteral(".png"));
}

QString Trend_win::image_caption() const {
    const QCPRange shown = plot_->xAxis->range();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms_of(shown.lower)));
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms_of(shown.upper)));
    const QString day = QStringLiteral("yyyy-MM-dd ");
    const QString time = QStringLiteral("HH:mm:ss");
    // The second date appears only when the span crosses midnight.
    QString caption = from.toString(day + time) + QStringLiteral(" \u2013 ") +
                      to.toString(from.date() == to.date() ? time : day + time);
    if (const QString port = port_shown(); !port.isEmpty())
        caption += QStringLiteral("   ") + port;
    return caption;
}

QImage Trend_win::image() const {
    const QPixmap curves = plot_->toPixmap();
    QImage picture(curves.width(), curves.height() + caption_height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font());
    painter.setPen(Qt::black);
    const QString caption = image_caption();
    painter.drawText(QRect(8, 0, picture.width() - 16, caption_height), Qt::AlignLeft | Qt::AlignVCenter,
                     caption);
    painter.drawPixmap(0, caption_height, curves);
    // The painter lets go of the picture before it is changed further and returned. The caption
    // also goes into the PNG as a text entry.
    painter.end();
    picture.setText(QStringLiteral("Description"), caption);
    return picture;
}

void Trend_win::save_image_clicked() {
    if (const std::optional<QString> file =
            ask_file_(*this, proposed_image_file(QDateTime::currentDateTime())))
        save_image(*file);
}

bool Trend_win::save_image(const QString& file) {
    if (image().save(file, "PNG"))
        return true;
    box_.show(Message_kind::error, "File write error occurred!");
    return false;
}

void Trend_win::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Brings the curves up to date at once, since nothing was drawn from the timer while the
    // window was hidden.
    redraw_now();
    redraw_timer_.start();
}

void Trend_win::hideEvent(QHideEvent* event) {
    redraw_timer_.stop();
    place_memory_.remember();
    QWidget::hideEvent(event);
}

} // namespace ovex

#include "moc_Trend_win.cpp"
