/*
 * Spares a scroll bar the repaints that would draw the same picture again. Painting records the
 * look of the bar; a later slider change only queues a check, which compares the current look with
 * the recorded one and asks for a repaint when they differ. keep_quiet_scroll_bars puts two such
 * bars into a scroll area and pins them visible.
 */
#include "log/Quiet_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QStyleOptionSlider>

namespace ovex {

Quiet_scroll_bar::Quiet_scroll_bar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

Quiet_scroll_bar::Look Quiet_scroll_bar::look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.state = option.state;
    look.active = option.activeSubControls;
    // Some styles grey the arrows of a bar with nothing to scroll.
    look.empty = minimum() == maximum();
    return look;
}

void Quiet_scroll_bar::sliderChange(SliderChange change) {
    if (!painted_) {
        QScrollBar::sliderChange(change);
        return;
    }
    // Further changes before the event loop runs share the check already queued.
    if (check_due_)
        return;
    check_due_ = true;
    QMetaObject::invokeMethod(this, &Quiet_scroll_bar::repaint_if_moved, Qt::QueuedConnection);
}

void Quiet_scroll_bar::repaint_if_moved() {
    // Cleared first, so that a later change can queue a check of its own.
    check_due_ = false;
    if (!painted_ || look() != *painted_)
        update();
}

void Quiet_scroll_bar::paintEvent(QPaintEvent* event) {
    painted_ = look();
    QScrollBar::paintEvent(event);
}

void keep_quiet_scroll_bars(QAbstractScrollArea& area) {
    // The area takes ownership of each bar and deletes the one it replaces.
    area.setVerticalScrollBar(new Quiet_scroll_bar(Qt::Vertical));
    area.setHorizontalScrollBar(new Quiet_scroll_bar(Qt::Horizontal));
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The area's own handler, queued on every range change, only shows or hides bars.
    for (QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()})
        QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), &area, SLOT(_q_showOrHideScrollBars()));
}

} // namespace ovex
