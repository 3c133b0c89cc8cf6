/*
 * Supplies a legend entry that lays out its curve's name once and reuses the result for both
 * measuring and drawing. The size hint and the draw call go through the same cache, so whichever
 * comes first after a change refreshes it for the other. Adding an entry is skipped for a curve
 * the legend already holds.
 */
#include "app/Trend_legend.h"

#include "app/Qcustomplot.h"

#include <QStaticText>

#include <algorithm>

namespace ovex {

namespace {

// The plot lets only its own entries draw a curve's icon; the same call, named through a class that makes
// it public.
struct Icon_drawing : QCPAbstractPlottable {
    using QCPAbstractPlottable::drawLegendIcon;
};

// Deriving from QCustomPlot's own entry type lets the legend find this entry by its curve, which
// the duplicate check in add_legend_entry relies on.
class Kept_name_entry final : public QCPPlottableLegendItem {
public:
    Kept_name_entry(QCPLegend* legend, QCPAbstractPlottable* curve) : QCPPlottableLegendItem(legend, curve) {}

protected:
    void draw(QCPPainter* painter) override {
        if (mPlottable == nullptr)
            return;
        const QFont font = getFont();
        // Must come before name_ is drawn, because the name or font may have changed since the
        // last layout.
        keep_name(font);
        painter->setFont(font);
        painter->setPen(QPen(getTextColor()));
        const QSize icon_size = mParentLegend->iconSize();
        const QRect icon_rect(mRect.topLeft(), icon_size);
        painter->drawStaticText(
            QPoint(mRect.x() + icon_size.width() + mParentLegend->iconTextPadding(), mRect.y()), name_);
        painter->save();
        // Keeps the curve's icon drawing inside its rectangle; save and restore confine the clip
        // and any pen or brush change to the icon.
        painter->setClipRect(icon_rect, Qt::IntersectClip);
        (mPlottable->*&Icon_drawing::drawLegendIcon)(painter, icon_rect);
        painter->restore();
        if (getIconBorderPen().style() != Qt::NoPen) {
            painter->setPen(getIconBorderPen());
            painter->setBrush(Qt::NoBrush);
            // The border is centred on the icon's edge, so the clip is widened by half the pen and
            // one more pixel: a pen 2 wide gives 2.
            const int half_pen = qCeil(painter->pen().widthF() * 0.5) + 1;
            painter->setClipRect(mOuterRect.adjusted(-half_pen, -half_pen, half_pen, half_pen));
            painter->drawRect(icon_rect);
        }
    }

    // Icon and name stand side by side, so widths add up and the larger height counts. An icon of
    // 32 by 18, padding 7, a name of 60 by 15 and margins of 2 give 103 by 22.
    QSize minimumOuterSizeHint() const override {
        if (mPlottable == nullptr)
            return {};
        const QRect text_rect = keep_name(getFont());
        const QSize icon_size = mParentLegend->iconSize();
        return {icon_size.width() + mParentLegend->iconTextPadding() + text_rect.width() + mMargins.left() +
                    mMargins.right(),
                std::max(text_rect.height(), icon_size.height()) + mMargins.top() + mMargins.bottom()};
    }

private:
    // The name laid out in the font and its bounding box, worked out again only when the name, the font or
    // the icon's height changed.
    QRect keep_name(const QFont& font) const {
        const int icon_height = mParentLegend->iconSize().height();
        if (mPlottable->name() != name_.text() || font != font_ || icon_height != icon_height_) {
            name_.setText(mPlottable->name());
            name_.setTextFormat(Qt::PlainText);
            name_.prepare(QTransform(), font);
            font_ = font;
            icon_height_ = icon_height;
            rect_ =
                QFontMetrics(font).boundingRect(0, 0, 0, icon_height, Qt::TextDontClip, mPlottable->name());
        }
        return rect_;
    }

    // Mutable because the const size hint fills the cache too. The height of -1 matches no real
    // icon, so the first call does the layout.
    mutable QStaticText name_;
    mutable QFont font_;
    mutable int icon_height_ = -1;
    mutable QRect rect_;
};

} // namespace

void add_legend_entry(QCPLegend& legend, QCPAbstractPlottable& curve) {
    // The legend takes ownership of the new entry.
    if (!legend.hasItemWithPlottable(&curve))
        legend.addItem(new Kept_name_entry(&legend, &curve));
}

} // namespace ovex
