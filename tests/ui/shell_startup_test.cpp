/*
 * Checks the program as it stands after its start: language and captions, window places, the
 * designed layout, actions and menus, dialogs, and what is written to the settings file and when.
 * Each test may write settings text, builds the global objects and windows through the fixture's
 * start, and then reads or clicks the real controls; no timer ticks run. Changes live in memory
 * until end_program destroys the windows and then the global objects, which is when the file is
 * written. After that call no reference into the windows may be used until they are built again.
 */
#include "tests/ui/shell_fixture.h"

#include "signals/TconfEdit.h"
#include "tests/ui/file_dialog_view.h"
#include "tests/ui/modal_answer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <vector>

namespace ovex::test {
namespace {

namespace fs = std::filesystem;

// The five captions the tests watch for the language, held together so that one comparison covers
// them and a mixture of the two languages equals neither set.
struct Language_captions {
    QString LbComunication, config_cti_miv, config_pis_miv, config_cti_soubor, config_pis_soubor;
    bool operator==(const Language_captions&) const = default;
};

// Found by GoogleTest through the argument's namespace, so a failed comparison prints readable
// captions instead of raw bytes.
void PrintTo(const Language_captions& c, std::ostream* out) {
    const QStringList all{c.LbComunication, c.config_cti_miv, c.config_pis_miv, c.config_cti_soubor,
                          c.config_pis_soubor};
    *out << all.join(QStringLiteral(" / ")).toStdString();
}

// Both sets are compared character by character with the window, so their spelling has to follow
// the program's, and a caption changed there must be changed here too.
const Language_captions german{"Kommunikation", "Lesen von MIV", "Eintr. nach MIV", "Lesen von datei",
                               "Eintr. nach datei"};
const Language_captions czech{"Komunikace", "Cteni z MIV", "Zapis do MIV", "Cteni ze souboru",
                              "Zapis do douboru"};

class Startup : public Shell_test {
protected:
    // Reads the controls anew on each call, so a test can compare before and after a click.
    Language_captions captions() {
        return {form().LbComunication->text(), form().config_cti_miv->text(), form().config_pis_miv->text(),
                form().config_cti_soubor->text(), form().config_pis_soubor->text()};
    }
};

TEST_F(Startup, first_run_without_settings_shows_german_and_creates_the_file_only_at_exit) {
    start();
    EXPECT_EQ(captions(), german);
    EXPECT_TRUE(form().nemecke_texty->isChecked());
    EXPECT_TRUE(form().german());
    EXPECT_EQ(form().windowTitle(), "OVEX terminal");
    // Checked while the program is still running; the same path must exist once end_program has
    // returned.
    EXPECT_FALSE(fs::exists(settings_path)) << "written before the end";
    const Tlog_win& terminal = windows->log_win;
    EXPECT_EQ(terminal.windowTitle(), "Terminal");
    // The terminal's defaults with nothing stored: text shown, hex and headers off, receive-only
    // on.
    EXPECT_TRUE(terminal.psat_txt->isChecked());
    EXPECT_FALSE(terminal.psat_hex->isChecked());
    EXPECT_FALSE(terminal.psat_hlavicky->isChecked());
    EXPECT_TRUE(terminal.jen_prijem->isChecked());
    EXPECT_FALSE(terminal.StandardOFF->isChecked());

    // The program's own show opens three windows; the about box and the progress window wait for their
    // commands.
    windows->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(terminal.isVisible());
    EXPECT_TRUE(windows->OknoDebug.isVisible());
    EXPECT_FALSE(windows->AboutBox.isVisible());
    EXPECT_FALSE(windows->progress_win.isVisible());

    // The terminal reference taken above is dead from here on, because the windows are destroyed.
    end_program();
    ASSERT_TRUE(fs::exists(settings_path));
    const std::string text = settings_file();
    EXPECT_NE(text.find("[main_win]"), std::string::npos) << text;
    EXPECT_NE(text.find("level=5"), std::string::npos) << text;
    // The language key appears only after a click on the switch. The default by itself is not
    // stored, unlike the level, which is written as 5 without anyone setting it.
    EXPECT_EQ(text.find("nemecky"), std::string::npos) << "nobody clicked DEUTSCH: " << text;
}

// Placed at 0,0 like the main window, the terminal and debug windows lay over its buttons and took the clicks
// meant for them.
TEST_F(Startup, terminal_and_debug_windows_with_no_stored_place_leave_the_main_windows_buttons_in_sight) {
    start();
    windows->show();
    // Frame positions can be relied on only once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->OknoDebug));
    const QList<QPushButton*> buttons = form().findChildren<QPushButton*>();
    // Guards the loops below, which would pass without checking anything if no buttons were found.
    ASSERT_GT(buttons.size(), 10);
    for (const QWidget* window :
         {static_cast<QWidget*>(&windows->log_win), static_cast<QWidget*>(&windows->OknoDebug)}) {
        const QRect frame = window->frameGeometry();
        for (const QPushButton* button : buttons) {
            // Mapped to screen coordinates because frameGeometry is in them too; the button's own
            // position counts from its parent.
            const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_FALSE(frame.intersects(place))
                << qPrintable(window->windowTitle()) << " over " << qPrintable(button->text());
        }
    }
    // Two windows both clear of the buttons could still lie exactly on top of each other.
    EXPECT_NE(windows->log_win.pos(), windows->OknoDebug.pos()) << "one not hidden under the other";
}

TEST_F(Startup, a_stored_place_of_the_terminal_window_is_kept) {
    // Only the position is stored, with no size beside it; the position alone must be enough to be
    // honoured.
    start("[log_win]\nLeft=30\nTop=40\n");
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->log_win));
    EXPECT_EQ(windows->log_win.pos(), QPoint(30, 40));
}

// Where the screen has no room beside the main window, the terminal and debug windows wait behind it: the
// signal panels stay in sight, and the main window has the keyboard.
TEST_F(Startup, windows_with_no_room_beside_the_main_window_leave_it_in_front) {
    start();
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->OknoDebug));
    const QRect main = form().frameGeometry();
    // A condition of the test, not its result: on a screen with room beside the main window it
    // stops here instead of passing without having shown anything.
    ASSERT_TRUE(windows->log_win.frameGeometry().intersects(main)) << "this screen has no room beside it";
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
}

// One settings text that must not be followed. The name becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores.
struct Unusable_place {
    const char* name;
    const char* settings;
};

// Prints the name alone, which keeps the settings text with its line breaks out of the test
// output.
void PrintTo(const Unusable_place& place, std::ostream* out) {
    *out << place.name;
}

// Adds the parameter to Startup, so each settings text gets a fresh folder and a fresh start.
class Stored_place_of_the_terminal : public Startup, public testing::WithParamInterface<Unusable_place> {};

// Numbers no window had (at the ends of 32 bits they overflowed inside Qt's rectangles at start) or a place
// off every screen: the window goes where it goes with no stored place.
TEST_P(Stored_place_of_the_terminal, that_no_one_could_take_hold_of_is_not_used) {
    start(GetParam().settings);
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->log_win));
    // The frame is judged by its top left corner, which must lie on the main window's screen, and
    // by its size. Twice the screen is a loose limit, still far below the stored 2147483647. With
    // Left at 30, that width would put the right edge past what a 32-bit number holds.
    const QRect window = windows->log_win.frameGeometry();
    const QRect screen = form().screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.topLeft())) << window.x() << ", " << window.y();
    EXPECT_LE(window.width(), 2 * screen.width());
    EXPECT_LE(window.height(), 2 * screen.height());
}

// Each text spoils one thing: one coordinate, both coordinates, the size beside a usable position,
// or a position that is a sound number but off the screen.
INSTANTIATE_TEST_SUITE_P(
    Settings, Stored_place_of_the_terminal,
    testing::Values(Unusable_place{"left_at_the_largest_number", "[log_win]\nLeft=2147483647\nTop=40\n"},
                    Unusable_place{"top_at_the_largest_number", "[log_win]\nLeft=30\nTop=2147483647\n"},
                    Unusable_place{"at_the_smallest_numbers",
                                   "[log_win]\nLeft=-2147483648\nTop=-2147483648\n"},
                    Unusable_place{"size_at_the_largest_numbers",
                                   "[log_win]\nLeft=30\nTop=40\nWidth=2147483647\nHeight=2147483647\n"},
                    Unusable_place{"beyond_the_screen", "[log_win]\nLeft=5000\nTop=40\n"}),
    [](const testing::TestParamInfo<Unusable_place>& info) { return std::string(info.param.name); });

// A settings text and the language it must lead to, true for German.
struct Stored_switch {
    const char* settings;
    bool german;
};

// Runs the language test once for each settings text, each time with its own start.
class Stored_language : public Startup, public testing::WithParamInterface<Stored_switch> {};

// The check box and the captions are compared separately, since either could follow the stored
// value without the other.
TEST_P(Stored_language, the_switch_comes_from_main_nemecky) {
    start(GetParam().settings);
    EXPECT_EQ(form().nemecke_texty->isChecked(), GetParam().german);
    EXPECT_EQ(captions(), GetParam().german ? german : czech);
}

// Names of sections and keys match in any case, and 0x0 counts as zero. A value that is no number,
// such as "ja", and a missing key both lead to German, as on the first run.
INSTANTIATE_TEST_SUITE_P(Settings, Stored_language,
                         testing::Values(Stored_switch{"[main]\nnemecky=0\n", false},
                                         Stored_switch{"[main]\nnemecky=1\n", true},
                                         Stored_switch{"[MAIN]\nNemecky=0x0\n", false},
                                         Stored_switch{"[main]\nnemecky=ja\n", true},
                                         Stored_switch{"[main_win]\nlevel=7\n", true}));

TEST_F(Startup, clicking_deutsch_stores_the_switch_in_memory_and_on_disk_only_at_exit) {
    // Starts from values that differ from the defaults, German and level 5, so that a setting lost
    // on the way would show.
    start("[main]\nnemecky=0\n[main_win]\nlevel=7\n");
    ASSERT_EQ(captions(), czech);
    EXPECT_EQ(form().config_pis_soubor->text(), "Zapis do douboru");

    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    EXPECT_TRUE(form().nemecke_texty->isChecked());
    EXPECT_EQ(captions(), german);
    // Read with false as the fallback, so true can only come from a stored value.
    EXPECT_TRUE(globals->service.ini.ReadBool("main", "nemecky", false));
    // The file still holds the old value at this point: the click reached only the settings in
    // memory.
    EXPECT_NE(settings_file().find("nemecky=0"), std::string::npos) << "written before the end";

    end_program();
    const std::string text = settings_file();
    EXPECT_NE(text.find("nemecky=1"), std::string::npos) << text;
    EXPECT_NE(text.find("level=7"), std::string::npos) << "the stored level is kept: " << text;
}

// Covers the way from no settings to a stored zero. The start is German, so the three clicks give
// Czech, German and Czech, and the last state is the one written.
TEST_F(Startup, clicking_deutsch_off_shows_czech_and_stores_zero) {
    start();
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    EXPECT_FALSE(form().german());
    EXPECT_EQ(captions(), czech);
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    end_program();
    EXPECT_NE(settings_file().find("nemecky=0"), std::string::npos) << settings_file();
}

// Where the controls sit, in the window's client area.
TEST_F(Startup, controls_sit_where_designed) {
    start();
    // Geometry counts from the parent widget, so a control that sits in a panel is measured from
    // that panel's corner and not from the window's.
    struct Place {
        QWidget* control;
        QRect rect;
    };
    TSDIAppForm& f = form();
    const std::vector<Place> places{
        {f.ToolBar1, {0, 0, 1216, 30}},
        {f.Panel2, {222, 36, 251, 129}},
        {f.com_number, {16, 30, 145, 24}},
        {f.wr_firmware_btn, {17, 82, 105, 25}},
        {f.verifi_firmware_btn, {136, 82, 105, 25}},
        {f.config_cti_miv, {30, 41, 169, 25}},
        {f.config_pis_miv, {30, 72, 169, 25}},
        {f.config_cti_soubor, {30, 103, 169, 25}},
        {f.config_pis_soubor, {30, 134, 169, 25}},
        {f.test, {390, 66, 73, 24}},
        {f.Button1, {550, 133, 75, 25}},
        {f.wifi_SSID, {894, 56, 195, 24}},
        {f.wifi_key, {894, 86, 195, 24}},
        {f.wifi_IP, {894, 116, 195, 24}},
        {f.wifi_security, {894, 146, 91, 24}},
        {f.wifi_write_btn, {991, 146, 75, 25}},
        {f.nemecke_texty, {1025, 28, 96, 22}},
        {f.protokol2, {1030, 209, 97, 17}},
        {f.sensor_detection, {1030, 225, 130, 22}},
        {f.sensor_detection_int1, {1030, 253, 130, 22}},
        {f.sensor_detection_int2, {1030, 281, 130, 22}},
        {f.sensor_detection_ext, {1030, 309, 130, 22}},
        {f.StatusBar, {0, 681, 1216, 19}},
    };
    // Expectations rather than assertions, so one run reports every control that has moved; the
    // class name helps to find it.
    for (const Place& place : places)
        EXPECT_EQ(place.control->geometry(), place.rect)
            << qPrintable(place.control->metaObject()->className());
    // Labels are held to their top left corner only, and their sizes are not checked.
    const std::vector<std::pair<QLabel*, QPoint>> labels{
        {f.LbComunication, {16, 8}},  {f.stav_portu, {17, 60}}, {f.schema, {792, 23}},
        {f.wifi_ssid_txt, {792, 59}}, {f.Label1, {792, 89}},    {f.Label2, {792, 119}},
        {f.Label3, {792, 149}}};
    for (const auto& [label, at] : labels)
        EXPECT_EQ(label->pos(), at) << qPrintable(label->text());
    // The height agrees with the status bar's place above: 681 + 19 = 700.
    EXPECT_EQ(f.centralWidget()->size(), QSize(1216, 700));
    EXPECT_EQ(f.schema->font().family(), "Arial Black");
    EXPECT_EQ(f.schema->font().pixelSize(), 21);
    EXPECT_EQ(f.nemecke_texty->font().pixelSize(), 13);
    EXPECT_EQ(f.wifi_security->currentText(), "AUTO");
    EXPECT_EQ(f.wifi_security->count(), 8);
    EXPECT_EQ(f.Timer1.interval(), 10);
    EXPECT_EQ(f.Timer1.timerType(), Qt::PreciseTimer);
    // Created enabled; the fixture stops it so that ticks run by hand.
    Global_objects running_globals((dir / "OTHER.INI").string());
    // A second program with its own settings file, because the fixture has already stopped the
    // first one's timer. The order of declaration matters: locals are destroyed in reverse, so the
    // windows go before the service and the global objects they were built on.
    No_signal_service none;
    Program_windows running(running_globals, none);
    EXPECT_TRUE(running.SDIAppForm.Timer1.isActive());
}

// The designed client area is the size at start. A smaller window keeps the controls where they are in a
// scroll area and the status bar at its bottom edge, in sight; a larger one keeps every control where it was
// and shows what lies past the designed right edge (the second column of the signal display).
TEST_F(Startup, the_main_window_starts_at_its_designed_size_scrolls_when_smaller_and_shows_more_when_larger) {
    start();
    TSDIAppForm& f = form();
    // Sized before its show, which would otherwise size it and place it by its client area on X11.
    EXPECT_TRUE(f.testAttribute(Qt::WA_Resized));
    // Taken before the show, so that the later comparison reveals whether showing the window
    // changed its size.
    const QSize designed = f.size();
    f.show();
    // A real display (Wine's on a busy virtual one) takes longer to show a window than offscreen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 30'000));
    QWidget* client = f.client_area();
    EXPECT_EQ(f.centralWidget()->size(), QSize(1216, 700));
    EXPECT_EQ(client->size(), QSize(1216, 681)) << "all of it above the status bar";
    EXPECT_EQ(f.StatusBar->geometry(), QRect(0, 681, 1216, 19));
    EXPECT_EQ(f.size(), designed);
    // True when either bar is visible, so the checks for no scrolling cover both directions.
    const auto scrolls = [&f] {
        return f.controls_view->horizontalScrollBar()->isVisible() ||
               f.controls_view->verticalScrollBar()->isVisible();
    };
    EXPECT_FALSE(scrolls()) << "nothing to scroll at the designed size";
    // Direct children only: whatever lies deeper is placed relative to its own parent and would
    // not reveal that the parent had moved. The places are kept in the same order, and
    // controls_kept pairs the two lists by index.
    QList<QWidget*> controls = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QRect> places;
    for (const QWidget* control : controls)
        places.push_back(control->geometry());
    const QLabel* last_info = f.signal_display.row(89)->name_label;
    // right() is the last column inside the rectangle, so it must be strictly less than the width
    // for the label to fit.
    EXPECT_LT(last_info->geometry().right(), client->width()) << "not cut at the designed size";
    // Run after both resizes against the places noted at the designed size, so a shift in the
    // first one cannot become the measure for the second.
    const auto controls_kept = [&] {
        for (qsizetype index = 0; index < controls.size(); ++index)
            EXPECT_EQ(controls[index]->geometry(), places[static_cast<std::size_t>(index)])
                << qPrintable(controls[index]->metaObject()->className());
    };

    // Smaller in both directions: the client area stays at 1216 by 681 and the view scrolls over
    // it, while the status bar follows the bottom of the visible area instead of the client's.
    f.resize(designed - QSize(200, 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.size(), designed - QSize(200, 100));
    EXPECT_EQ(client->size(), QSize(1216, 681));
    EXPECT_TRUE(scrolls());
    const QWidget* area = f.centralWidget();
    EXPECT_EQ(f.StatusBar->geometry(), QRect(0, area->height() - 19, area->width(), 19)) << "in sight";
    EXPECT_TRUE(f.StatusBar->isVisible());
    controls_kept();

    // Larger than designed, the client area takes up the whole gain: 1216 + 300 = 1516 and 681 +
    // 200 = 881, and the status bar begins where it ends.
    f.resize(designed + QSize(300, 200));
    QCoreApplication::processEvents();
    EXPECT_EQ(client->size(), QSize(1516, 881));
    EXPECT_EQ(f.StatusBar->geometry(), QRect(0, 881, 1516, 19));
    EXPECT_FALSE(scrolls());
    controls_kept();
}

TEST_F(Startup, actions_carry_captions_shortcuts_and_both_hint_parts) {
    start();
    // The short hint is the tool-tip and the long one the status text. An empty key sequence means
    // that the action must have no shortcut.
    struct Row {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
        const char* tip;
        const char* status;
    };
    TSDIAppForm& f = form();
    const std::vector<Row> rows{
        {f.FileNew1, "&New", QKeySequence("Ctrl+N"), "New", "Create a new file"},
        {f.FileOpen1, "&Open", QKeySequence("Ctrl+O"), "Open", "Open a file"},
        {f.FileSave1, "&Save", QKeySequence("Ctrl+S"), "Save", "Save current file"},
        {f.FileSaveAs1, "Save &As...", QKeySequence(), "Save As", "Save current file with different name"},
        {f.FileLogs1, "Open &Logs Folder", QKeySequence(), "Logs folder",
         "Opens the folder that holds the terminal's log files"},
        {f.FileExit1, "E&xit", QKeySequence(), "Exit", "Exit application"},
        {f.EditCut1, "Cu&t", QKeySequence("Ctrl+X"), "Cut",
         "Cuts the selection and puts it on the Clipboard"},
        {f.EditCopy1, "&Copy", QKeySequence("Ctrl+C"), "Copy",
         "Copies the selection and puts it on the Clipboard"},
        {f.EditPaste1, "&Paste", QKeySequence("Ctrl+V"), "Paste", "Inserts Clipboard contents"},
        {f.HelpAbout1, "&About...", QKeySequence(), "About",
         "Displays program information, version number, and copyright"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.action->text(), row.caption);
        EXPECT_EQ(row.action->shortcut(), row.shortcut) << row.caption;
        EXPECT_EQ(row.action->toolTip(), row.tip) << row.caption;
        EXPECT_EQ(row.action->statusTip(), row.status) << row.caption;
    }
    const QList<QAction*> bar = f.ToolBar1->actions();
    // The described seven, then the recording added beside them.
    ASSERT_EQ(bar.size(), 9);
    // The order is part of the check. Separators stand at 3 and 7, so seven entries, one separator
    // and the recording make the nine asserted above, which also keeps these indexes in range.
    EXPECT_EQ(bar[0], f.FileNew1);
    EXPECT_TRUE(bar[3]->isSeparator());
    EXPECT_EQ(bar[6], f.EditPaste1);
    EXPECT_TRUE(bar[7]->isSeparator());
    EXPECT_EQ(bar[8], f.RecordSignals1);
    // Joins each menu's caption and its status text with a bar, so one list comparison covers the
    // wording, the order and the number of menus.
    QStringList menus;
    for (QAction* menu : f.MainMenu1->actions())
        menus << menu->text() + "|" + menu->statusTip();
    EXPECT_EQ(menus, (QStringList{"&File|File related commands", "&Edit|Edit commands", "&Help|Help topics",
                                  "&Signals|Recording and trend of the live signals",
                                  "&Window|Show the program's other windows again"}));

    f.show();
    // Sends the hint as hovering over the action would, which shows that the long part really
    // arrives in the status bar.
    ASSERT_TRUE(f.FileSave1->showStatusText(&f));
    EXPECT_EQ(f.StatusBar->currentMessage(), "Save current file");
}

TEST_F(Startup, exit_closes_the_main_window_and_the_edit_actions_work_on_the_focused_edit) {
    start();
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    form().wifi_SSID->setText("heating");
    // The edit actions work on whichever edit has the focus, so the window has to be on the screen
    // before the focus is set.
    form().wifi_SSID->setFocus();
    form().wifi_SSID->selectAll();
    form().EditCut1->trigger();
    EXPECT_EQ(form().wifi_SSID->text(), "");
    // Paste brings back what cut put on the clipboard, so the pair shows that the text was moved
    // and not merely deleted.
    form().EditPaste1->trigger();
    EXPECT_EQ(form().wifi_SSID->text(), "heating");

    bool closed = false;
    // Connected before the exit is triggered. The signal and the hidden window are checked
    // separately, as hiding alone would not tell anyone listening that the program is to end.
    QObject::connect(&form(), &TSDIAppForm::closed, [&] { closed = true; });
    form().FileExit1->trigger();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form().isVisible());
}

TEST_F(Startup, open_shows_the_open_dialog_modally_and_ignores_the_answer) {
    start();
    QStringList filters;
    // Set up before the trigger, because the modal dialog keeps trigger from returning until it is
    // answered. The filters are read inside the callback, while the dialog is still there.
    Modal_answer<QFileDialog> answer([&](QFileDialog& dialog) {
        filters = shown_filters(dialog);
        static_cast<QDialog&>(dialog).reject();
    });
    form().FileOpen1->trigger();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(filters, QStringList{"All Files (*.*)"});
}

TEST_F(Startup, about_shows_the_about_box_modally_until_ok) {
    start();
    QString title;
    QSize size;
    // Title and size are noted while the box is open. The click on its OK button is what ends the
    // modal wait and lets trigger return.
    Modal_answer<QDialog> answer([&](QDialog& box) {
        title = box.windowTitle();
        size = box.size();
        QTest::mouseClick(windows->AboutBox.OKButton, Qt::LeftButton);
    });
    form().HelpAbout1->trigger();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(title, "About");
    EXPECT_EQ(size, QSize(367, 268));
    EXPECT_FALSE(windows->AboutBox.isVisible());
}

// The folder beside the settings file, made when it is missing, is shown to the user.
// Settings in the user's own folder are not where a technician would look beside the program: the status
// bar says where they are, once, in its place for passing messages, so a hint or a transfer's end message
// takes it over. Beside the program it says nothing.
TEST_F(Startup, the_status_bar_says_once_where_the_settings_are_when_not_beside_the_program) {
    start();
    EXPECT_EQ(form().StatusBar->currentMessage(), "") << "beside the program";
    end_program();

    // Built by hand because start takes only the settings text and puts the file beside the
    // program. It follows the same order, global objects, windows, then stopping the timer, and
    // uses the same signal service again, which end_program leaves alone.
    Settings_place place;
    place.file = dir / "config" / "ovex-terminal" / "ovex-terminal.INI";
    place.log_folders = {dir / "data" / "logs"};
    globals = std::make_unique<Global_objects>(place);
    windows = std::make_unique<Program_windows>(*globals, *signal_service);
    form().Timer1.stop();
    const QString note = "Settings: " + QDir::toNativeSeparators(QString::fromStdString(place.file.string()));
    EXPECT_EQ(form().StatusBar->currentMessage(), note);
    EXPECT_TRUE(form().transfer_message->text().isEmpty());

    // An outcome that adds up: 0x9000 - 0x5000 is 16384 bytes, or 64 blocks of 256.
    Transfer_outcome outcome;
    outcome.operation = Transfer_outcome::Operation::read;
    outcome.first = 0x5000;
    outcome.last_end = 0x9000;
    outcome.blocks = 64;
    // The end message has a label of its own. The note has to leave the status bar for it to be
    // seen, so both the cleared bar and the filled label are checked.
    form().transfer_observer().transfer_ended(outcome);
    EXPECT_EQ(form().StatusBar->currentMessage(), "") << "the transfer's message is not covered";
    EXPECT_FALSE(form().transfer_message->text().isEmpty());

    // A hint shown meanwhile stays: only the note itself goes.
    form().show();
    ASSERT_TRUE(form().FileSave1->showStatusText(&form()));
    // The same end reported again, now with a hint in the bar instead of the note: a plain
    // clearing of the bar would wipe the hint.
    form().transfer_observer().transfer_ended(outcome);
    EXPECT_EQ(form().StatusBar->currentMessage(), "Save current file");
    end_program();
    // The test made none of the folders on this path, so the file's presence shows that the
    // program creates them as well.
    EXPECT_TRUE(fs::exists(place.file)) << "the settings are written there at the end";
}

TEST_F(Startup, open_logs_folder_shows_the_terminals_log_folder) {
    start();
    std::vector<QString> opened;
    // Replaces the opening of the folder with a recorder, so no file manager starts. Returning
    // true reports that the folder was opened.
    windows->log_win.set_folder_opener([&](const QString& folder) {
        opened.push_back(folder);
        return true;
    });
    form().FileLogs1->trigger();
    const fs::path logs = settings_path.parent_path() / "logs";
    // Compared as a whole list, so a second opening would fail as surely as a wrong folder.
    EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString(logs.string())});
    EXPECT_TRUE(fs::is_directory(logs));
}

} // namespace
} // namespace ovex::test
