/*
 * Gathers one icon in four sizes from the program's resources, letting Qt choose by size.
 */
#include "app/Program_icon.h"

#include <QApplication>
#include <QIcon>

namespace ovex {

void set_program_icon() {
    QIcon icon;
    for (const int size : {48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/ovex-terminal-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

} // namespace ovex
