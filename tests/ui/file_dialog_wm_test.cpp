// The program's file dialogs under a window manager on a real X display: a suggestion list opened while a
// path is typed must not stay on the screen after the dialog has gone, where it took the next click.
#include "tests/ui/modal_answer.h"
#include "tests/ui/shell_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>

namespace ovex::test {
namespace {

constexpr int display_start_limit = 30000;

// Lets the windows' events run until done holds or the limit passes; the last look decides.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A popup window on the screen, as a suggestion list is.
QWidget* visible_popup() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Popup)
            return window;
    }
    return nullptr;
}

// Keys go where the display sends them: to an open popup, which holds the keyboard, else to the focus.
void type(const QString& text) {
    for (const QChar character : text) {
        QWidget* target = QApplication::activePopupWidget();
        if (target == nullptr)
            target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, character.toLatin1());
    }
}

void press_return() {
    QWidget* target = QApplication::activePopupWidget();
    QTest::keyClick(target != nullptr ? target : QApplication::focusWidget(), Qt::Key_Return);
}

class File_dialog_under_a_window_manager : public Shell_test {};

TEST_F(File_dialog_under_a_window_manager, no_suggestion_list_outlives_the_dialog) {
    const std::filesystem::path folder = dir / "firmware";
    std::filesystem::create_directories(folder);
    for (const char* name : {"fw-1.hex", "fw-2.hex", "fw-old.hex"})
        write_file(folder / name, ":00000001FF\n");
    start();
    // The display and its manager start with the test and may be slow on a busy machine.
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form(), display_start_limit));
    ASSERT_TRUE(wait_for([&] { return form().frameGeometry() != form().geometry(); },
                         std::chrono::milliseconds(display_start_limit)))
        << "no window manager framed the window";

    QFileDialog& dialog = *form().OpenDialog;
    dialog.setDirectory(QString::fromStdString(dir.path().string()));
    bool suggested = false;
    const Modal_answer<QFileDialog> answer([&](QFileDialog& shown) {
        auto* name = shown.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(wait_for([&] { return QApplication::focusWidget() == name; }));
        type(QString::fromStdString((folder / "fw-").string()));
        suggested = wait_for([&] { return visible_popup() != nullptr; });
        type(QStringLiteral("1.hex"));
        press_return();
    });
    form().FileOpen1->trigger();
    ASSERT_TRUE(answer.answered());
    ASSERT_TRUE(suggested) << "the dialog offered no suggestions while the path was typed";
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(wait_for([] { return visible_popup() != nullptr; }, std::chrono::seconds(1)))
        << "a popup is left on the screen: "
        << (visible_popup() != nullptr ? visible_popup()->metaObject()->className() : "none");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
} // namespace ovex::test
