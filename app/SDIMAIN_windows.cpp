// The main window's Window menu, beside the described window: the terminal, debug and trend windows stay
// hidden once closed, and this menu brings them back.
#include "app/SDIMAIN.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace ovex {

QAction* TSDIAppForm::add_window_command(const QString& caption, const QString& status_tip,
                                         std::function<void()> show) {
    if (WindowMenu == nullptr) {
        WindowMenu = MainMenu1->addMenu(QStringLiteral("&Window"));
        WindowMenu->menuAction()->setStatusTip(QStringLiteral("Show the program's other windows again"));
    }
    auto* command = new QAction(caption, this);
    command->setStatusTip(status_tip);
    connect(command, &QAction::triggered, this, [show = std::move(show)] { show(); });
    WindowMenu->addAction(command);
    return command;
}

} // namespace ovex
