/*
 * Checks the progress window from outside: its fixed layout, the percentage worked out from a
 * total and a remainder, and the cancel request. The calls build on each other: show() sets the
 * text, the total and the visibility, update() then turns a remaining count into a percentage of
 * that total, and cancel_requested() reports a click and clears it. Several tests call show() more
 * than once on the same window, because what survives the second call is the point.
 */
#include "flash/Tprogress_win.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ovex {
namespace {

void click_cancel(Tprogress_win& window) {
    QTest::mouseClick(window.Cancel, Qt::LeftButton);
}

TEST(ProgressWindow, LayoutCaptionsAndFlags) {
    Tprogress_win window;
    EXPECT_TRUE(window.isHidden());
    EXPECT_EQ(window.size(), QSize(464, 124));
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window.windowType(), Qt::Tool);

    EXPECT_EQ(window.text->pos(), QPoint(8, 8));
    EXPECT_EQ(window.text->font().pixelSize(), 27);
    EXPECT_EQ(window.Bar->geometry(), QRect(8, 47, 385, 25));
    EXPECT_EQ(window.Bar->minimum(), 0);
    EXPECT_EQ(window.Bar->maximum(), 100);
    EXPECT_EQ(window.Procenta->pos(), QPoint(423, 47));
    EXPECT_EQ(window.Procenta->text(), "0");
    EXPECT_EQ(window.Procenta->font().pixelSize(), 19);
    EXPECT_EQ(window.staticky_text_procent->pos(), QPoint(435, 47));
    EXPECT_EQ(window.staticky_text_procent->text(), "%");
    EXPECT_EQ(window.Cancel->geometry(), QRect(198, 88, 75, 25));
    EXPECT_EQ(window.Cancel->text(), "Cancel");

    // Changed first, so the title check below proves that show() sets the title and not just the
    // constructor.
    window.setWindowTitle("other");
    window.show("Čtení z MCU", 100, true);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Progress");
    EXPECT_EQ(window.text->text(), QString::fromUtf8("Čtení z MCU"));
    EXPECT_EQ(window.text->pos(), QPoint(8, 8));
    EXPECT_GE(window.text->width(), window.text->sizeHint().width()); // grown to its text

    window.show("Writing to the device", 1, false);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.text->text(), "Writing to the device");
}

TEST(ProgressWindow, UpdateShowsTheShareDone) {
    const struct {
        // The expected percentage is 100 minus remaining * 100 / total, with the division rounded
        // down. For {3, 1} that is 100 - 33 = 67 and for {3, 2} it is 100 - 66 = 34. In the last
        // row 45'000'000 * 100 is already above the 32-bit range, so the product needs a wider
        // type.
        std::uint32_t total, remaining;
        int percent;
    } cases[] = {
        {16384, 12288, 25},
        {16384, 16384, 0},
        {16384, 0, 100},
        {3, 1, 67},
        {3, 2, 34},
        {1, 0, 100},
        {100, 101, 0},                // more than the total: nothing done yet
        {0xFFFFFFFF, 0x7FFFFFFF, 51}, // no wrap in the product
        {50'000'000, 45'000'000, 10},
    };
    Tprogress_win window;
    for (const auto& c : cases) {
        window.show("Writing to the device", c.total, true);
        window.update(c.remaining);
        EXPECT_EQ(window.Bar->value(), c.percent) << c.total << " " << c.remaining;
        EXPECT_EQ(window.Procenta->text(), QString::number(c.percent)) << c.total << " " << c.remaining;
    }
}

TEST(ProgressWindow, PercentageGrowsToTheLeft) {
    Tprogress_win window;
    // Taken while the label still shows "0"; the wider "100" must keep this edge and move its left
    // side below 423.
    const int right = window.Procenta->geometry().right();
    window.show("x", 10, true);
    window.update(0);
    EXPECT_EQ(window.Procenta->text(), "100");
    EXPECT_EQ(window.Procenta->geometry().right(), right);
    EXPECT_LT(window.Procenta->x(), 423);
}

TEST(ProgressWindow, ShowResetsTheBarButNotTheNumberAndTotalZeroChangesNothing) {
    Tprogress_win window;
    window.show("x", 16384, true);
    window.update(12288);
    // A total of zero resets the bar but leaves "25" from the 16384 transfer (12288 remaining).
    // The updates that follow must not divide by this zero, and they change neither the bar nor
    // the number.
    window.show("y", 0, true);
    EXPECT_EQ(window.Bar->value(), 0);
    EXPECT_EQ(window.Procenta->text(), "25");
    window.update(0);
    window.update(5);
    EXPECT_EQ(window.Bar->value(), 0);
    EXPECT_EQ(window.Procenta->text(), "25");
}

TEST(ProgressWindow, CancelIsConsumedOnce) {
    Tprogress_win window;
    window.show("Writing to the device", 100, true);
    EXPECT_FALSE(window.cancel_requested());
    click_cancel(window);
    // Two clicks before the first query count as one request: the first query returns true and the
    // second false.
    click_cancel(window);
    EXPECT_TRUE(window.isVisible()); // Cancel does not close the window
    EXPECT_TRUE(window.cancel_requested());
    EXPECT_FALSE(window.cancel_requested());
}

TEST(ProgressWindow, OnlyAVisibleShowDropsAPendingCancel) {
    Tprogress_win window;
    window.show("x", 100, true);
    click_cancel(window);
    window.show("x", 1, false); // hiding keeps it
    window.set_text("CHYBA DAT");
    EXPECT_EQ(window.text->text(), "CHYBA DAT");
    EXPECT_TRUE(window.cancel_requested());

    // A click that no block consumed before the window was hidden must not stop the next transfer.
    window.show("x", 100, true);
    click_cancel(window);
    window.show("x", 1, false);
    // Showing the window again is what clears the click left over from before; the hiding call
    // above keeps it, as the first half of this test shows.
    window.show("Writing to the device", 100, true);
    EXPECT_FALSE(window.cancel_requested());
}

} // namespace
} // namespace ovex
