#pragma once

#include <QRect>
#include <QScrollBar>
#include <QStyle>

#include <optional>

class QAbstractScrollArea;

namespace ovex {

// A scroll bar that a change of range or value repaints only when it moves what the bar shows. A trace pane
// gains a line at the bottom with every frame; once it holds a few hundred lines its handle keeps its size
// and place, and the bar would otherwise be drawn anew for the same pixels each time. The bar is looked at
// once the change has settled (a pane moves its range and then its value), just after it.
class Quiet_scroll_bar final : public QScrollBar {
public:
    explicit Quiet_scroll_bar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the bar's drawing depends on besides its size.
    struct Look {
        QRect handle;
        QStyle::State state;
        QStyle::SubControls active;
        bool empty = false;

        bool operator==(const Look&) const = default;
    };
    Look look() const;
    void repaint_if_moved();

    std::optional<Look> painted_;
    bool check_due_ = false;
};

// Gives the area both bars for good, as quiet scroll bars. With nothing to show or hide, a change of a
// bar's range no longer makes the area lay out its children again, which redraws both bars each time.
void keep_quiet_scroll_bars(QAbstractScrollArea& area);

} // namespace ovex
