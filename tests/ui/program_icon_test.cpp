/*
 * Checks that one call gives the application an icon in four sizes, with transparent corners and
 * an opaque centre, and that a window without its own icon takes it over.
 */
#include "app/Program_icon.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <gtest/gtest.h>

namespace ovex {
namespace {

TEST(ProgramIcon, EveryWindowGetsTheProgramsOwnIconInEachSize) {
    // Drops an icon set earlier in this process, so the sizes below can only come from
    // set_program_icon().
    QApplication::setWindowIcon(QIcon());
    set_program_icon();
    const QIcon icon = QApplication::windowIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    // The files are in the program, not beside it.
    const QImage image = icon.pixmap(QSize(256, 256)).toImage();
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corners";
    EXPECT_EQ(qAlpha(image.pixel(128, 128)), 255);
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
}

} // namespace
} // namespace ovex
