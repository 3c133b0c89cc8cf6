#include "app/SDIMAIN.h"
#include "signals/Qt_file_name.h"

#include "app/Dialog_filter.h"
#include "flash/Memory_windows.h"
#include "log/File_dialog_run.h"
#include "signals/System_error.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace ovex {

namespace {

const char* const design_filter = "All Files (*.*)|*.*";
const char* const config_extension = "miv1";
const char* const config_filter = "*.miv1";
const char* const config_file_name = "*.miv1";

// Sized in pixels, not points, so text keeps its proportion to the fixed pixel geometry whatever
// the screen's resolution.
QFont font_of(const char* family, int pixels) {
    QFont font{QString::fromLatin1(family)};
    font.setPixelSize(pixels);
    return font;
}

QLabel* label_at(QWidget* parent, int left, int top, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->move(left, top);
    // No layout manages these labels, so each has to be sized to its text here or the text could
    // be cut off.
    label->adjustSize();
    return label;
}

// Returns the control with its own type, so creation and placement fit in one expression. The
// coordinates are relative to the control's parent.
template <class Control> Control* place(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

QPushButton* button_at(QWidget* parent, int left, int top, int width, int height, const char* caption) {
    return place(new QPushButton(QString::fromLatin1(caption), parent), left, top, width, height);
}

QLineEdit* edit_at(QWidget* parent, int left, int top, int width, int height) {
    return place(new QLineEdit(parent), left, top, width, height);
}

// A hint "short|long": the short part is the tool-tip, the long part goes to the status bar. Without "|"
// both are the whole text.
void set_hint(QAction* action, const char* hint) {
    const QString text = QString::fromLatin1(hint);
    // For "New|Create a new file" bar is 3: the tool-tip takes the 3 characters before it and the
    // status tip starts at 4, past the bar.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? text : text.left(bar));
    action->setStatusTip(bar < 0 ? text : text.mid(bar + 1));
}

QIcon theme_icon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

// Has no fallback: the icon is null when the theme lacks the name, and a tool bar button then
// shows the action's text.
QIcon theme_icon(const char* name) {
    return QIcon::fromTheme(QString::fromLatin1(name));
}

// The platform's clipboard commands on whatever edit has the focus.
void edit_command(const char* method) {
    // Nothing may have the focus, hence the test. The slot is looked up by name at run time, so
    // any widget with a matching slot is served; for one without it the call fails and changes
    // nothing.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, method);
}

} // namespace

TSDIAppForm::TSDIAppForm(Rudi1zed& service, Signal_service& signal_service, Message_box& box, QWidget* parent)
    : QMainWindow(parent), service_(service), signals_(signal_service), box_(box) {
    setWindowTitle(QStringLiteral("OVEX terminal"));
    setFont(font_of("System", 13));
    QWidget* client = build_client_area();

    build_actions();
    build_menu();
    build_controls(client);
    build_dialogs();
    build_trend_commands();
    build_force_commands();
    build_visit_commands();
    connect_handlers();
    set_up_service_commands();
    // Sized before it is placed: a window that its show sizes is then placed by its client area, which puts
    // the title bar above the screen on X11. Placed before it is shown, its frame goes to left 0, top 0.
    resize(sizeHint());
    move(0, 0);
    // Laid out now rather than at the first show: the status bar is where it belongs from the start.
    layout()->activate();
    centralWidget()->layout()->activate();

    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setInterval(10);
    Timer1.start();

    FormCreate();
    show_settings_place();
}

TSDIAppForm::~TSDIAppForm() = default;

// The designed client area at its designed size, and as much of it as a smaller window has room for: the
// controls sit in a scroll area, and the status bar, the designed area's last line, stays at the window's
// bottom edge below it. At the designed size nothing scrolls and every pixel is where it was designed; a
// larger window shows the controls where they are, and what lies past the designed edge as well.
QWidget* TSDIAppForm::build_client_area() {
    auto* area = new Designed_area(QSize(client_width, client_height), this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    controls_view = new QScrollArea(area);
    controls_view->setFrameShape(QFrame::NoFrame);
    controls_view->setWidgetResizable(true);
    // The focus goes to the first control, as in the designed window; Tab still brings each into view.
    controls_view->setFocusPolicy(Qt::NoFocus);
    auto* client = new QWidget;
    client->setMinimumSize(client_width, status_bar_top);
    controls_view->setWidget(client);
    column->addWidget(controls_view, 1);
    StatusBar = new QStatusBar(area);
    StatusBar->setFixedHeight(client_height - status_bar_top);
    StatusBar->setSizeGripEnabled(false);
    column->addWidget(StatusBar);
    setCentralWidget(area);
    return client;
}

QWidget* TSDIAppForm::client_area() const {
    return controls_view->widget();
}

void TSDIAppForm::build_controls(QWidget* client) {
    build_tool_bar(client);
    build_panel(client);
    build_config_buttons(client);
    test = edit_at(client, 390, 66, 73, 24);
    counter_box_ = std::make_unique<Counter_box>(*test);
    build_service_controls(client);
    build_status_messages();
    build_port_message();
}

void TSDIAppForm::build_panel(QWidget* client) {
    // The controls below are children of the panel and are placed relative to it: stav_portu at
    // 17, 60 lies at about 239, 96 in the client area.
    Panel2 = place(new QFrame(client), 222, 36, 251, 129);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    LbComunication = label_at(Panel2, 16, 8, "Komunikace");
    com_number = place(new QComboBox(Panel2), 16, 30, 145, 24);
    com_number->setEditable(true);
    // Text can be typed into the box, but Enter does not add it to the list of ports.
    com_number->setInsertPolicy(QComboBox::NoInsert);
    com_number->setEditText(QStringLiteral("com_number"));
    port_list_ = std::make_unique<Port_combo>(*com_number);
    stav_portu = label_at(Panel2, 17, 60, "...");
    wr_firmware_btn = button_at(Panel2, 17, 82, 105, 25, "Write firmware");
    verifi_firmware_btn = button_at(Panel2, 136, 82, 105, 25, "Verifi firmware");
}

void TSDIAppForm::build_config_buttons(QWidget* client) {
    config_cti_miv = button_at(client, 30, 41, 169, 25, "Cteni z MIV");
    config_pis_miv = button_at(client, 30, 72, 169, 25, "Zapis do MIV");
    config_cti_soubor = button_at(client, 30, 103, 169, 25, "Cteni ze souboru");
    config_pis_soubor = button_at(client, 30, 134, 169, 25, "Zapis do souboru");
}

void TSDIAppForm::build_service_controls(QWidget* client) {
    Button1 = button_at(client, 550, 133, 75, 25, "set time");
    schema = label_at(client, 792, 23, "SCHEMA ...");
    schema->setFont(font_of("Arial Black", 21));
    // label_at sized the label for the inherited font, so the larger font needs a second fit.
    schema->adjustSize();
    wifi_ssid_txt = label_at(client, 792, 59, "SSID");
    Label1 = label_at(client, 792, 89, "password");
    Label2 = label_at(client, 792, 119, "IP,port ");
    Label3 = label_at(client, 792, 149, "Security type");
    wifi_SSID = edit_at(client, 894, 56, 195, 24);
    wifi_key = edit_at(client, 894, 86, 195, 24);
    wifi_IP = edit_at(client, 894, 116, 195, 24);
    wifi_security = place(new QComboBox(client), 894, 146, 91, 24);
    wifi_security->addItems({QStringLiteral("AUTO"), QStringLiteral("OPEN"), QStringLiteral("WEP"),
                             QStringLiteral("WPA"), QStringLiteral("WPAAES"), QStringLiteral("WPA2AES"),
                             QStringLiteral("WPA2TKIP"), QStringLiteral("WPA2")});
    wifi_write_btn = button_at(client, 991, 146, 75, 25, "Write wifi");
    nemecke_texty = place(new QCheckBox(QStringLiteral("DEUTSCH"), client), 1025, 28, 96, 22);
    nemecke_texty->setFont(font_of("MS Sans Serif", 13));
    protokol2 = place(new QCheckBox(QStringLiteral("Protokol 2"), client), 1030, 209, 97, 17);
    sensor_detection = button_at(client, 1030, 225, 130, 22, "Sensor detection");
    sensor_detection_int1 = button_at(client, 1030, 253, 130, 22, "RF sens. int1 det.");
    sensor_detection_int2 = button_at(client, 1030, 281, 130, 22, "RF sens. int2 det.");
    sensor_detection_ext = button_at(client, 1030, 309, 130, 22, "RF sens. ext det.");
}

void TSDIAppForm::build_actions() {
    const QIcon none;
    // The image numbers given to the actions below are positions in this list. The three empty
    // icons hold places 3 to 5, so that new, open and save stay at 6, 7 and 8.
    ImageList1 = {theme_icon("edit-cut"),
                  theme_icon("edit-copy"),
                  theme_icon("edit-paste"),
                  none,
                  none,
                  none,
                  theme_icon("document-new", QStyle::SP_FileIcon),
                  theme_icon("document-open", QStyle::SP_DialogOpenButton),
                  theme_icon("document-save", QStyle::SP_DialogSaveButton)};
    const auto action = [this](const char* caption, int image, QKeySequence shortcut, const char* hint) {
        auto* made = new QAction(QString::fromLatin1(caption), this);
        // An image of -1 means no icon. The test has to come before the cast, which would turn -1
        // into a huge index.
        if (image >= 0)
            made->setIcon(ImageList1[static_cast<std::size_t>(image)]);
        made->setShortcut(shortcut);
        set_hint(made, hint);
        return made;
    };
    FileNew1 = action("&New", 6, QKeySequence(Qt::CTRL | Qt::Key_N), "New|Create a new file");
    FileOpen1 = action("&Open", 7, QKeySequence(Qt::CTRL | Qt::Key_O), "Open|Open a file");
    FileSave1 = action("&Save", 8, QKeySequence(Qt::CTRL | Qt::Key_S), "Save|Save current file");
    FileSaveAs1 = action("Save &As...", -1, QKeySequence(), "Save As|Save current file with different name");
    FileLogs1 = action("Open &Logs Folder", -1, QKeySequence(),
                       "Logs folder|Opens the folder that holds the terminal's log files");
    FileExit1 = action("E&xit", -1, QKeySequence(), "Exit|Exit application");
    EditCut1 = action("Cu&t", 0, QKeySequence(Qt::CTRL | Qt::Key_X),
                      "Cut|Cuts the selection and puts it on the Clipboard");
    EditCopy1 = action("&Copy", 1, QKeySequence(Qt::CTRL | Qt::Key_C),
                       "Copy|Copies the selection and puts it on the Clipboard");
    EditPaste1 = action("&Paste", 2, QKeySequence(Qt::CTRL | Qt::Key_V), "Paste|Inserts Clipboard contents");
    HelpAbout1 = action("&About...", -1, QKeySequence(),
                        "About|Displays program information, version number, and copyright");
}

void TSDIAppForm::build_menu() {
    MainMenu1 = menuBar();
    // A null item stands for a separator: the File list has eight entries and gives six commands
    // and two separators.
    const auto menu = [this](const char* caption, const char* hint, const QList<QAction*>& items) {
        QMenu* made = MainMenu1->addMenu(QString::fromLatin1(caption));
        set_hint(made->menuAction(), hint);
        for (QAction* item : items) {
            if (item == nullptr)
                made->addSeparator();
            else
                made->addAction(item);
        }
    };
    menu("&File", "File related commands",
         {FileNew1, FileOpen1, FileSave1, FileSaveAs1, nullptr, FileLogs1, nullptr, FileExit1});
    menu("&Edit", "Edit commands", {EditCut1, EditCopy1, EditPaste1});
    menu("&Help", "Help topics", {HelpAbout1});
}

void TSDIAppForm::build_tool_bar(QWidget* client) {
    ToolBar1 = place(new QToolBar(client), 0, 0, 1216, 30);
    ToolBar1->setMovable(false);
    // These are the same action objects as in the menus, so a button and its menu entry share
    // handler, shortcut and enabled state.
    ToolBar1->addActions({FileNew1, FileOpen1, FileSave1});
    ToolBar1->addSeparator();
    ToolBar1->addActions({EditCut1, EditCopy1, EditPaste1});
}

void TSDIAppForm::build_dialogs() {
    OpenDialog = new QFileDialog(this);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    set_name_filter(*OpenDialog, design_filter);
    // Not the program's folder, the working folder of its Start-menu entry, where a user may not save.
    OpenDialog->setDirectory(folders_.folder(File_kind::firmware));
    OpenDialog->setSizeGripEnabled(true);
    SaveDialog = new QFileDialog(this);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    set_name_filter(*SaveDialog, design_filter);
    SaveDialog->setDirectory(folders_.folder(File_kind::configuration));
    SaveDialog->setSizeGripEnabled(true);
}

void TSDIAppForm::connect_handlers() {
    connect(&Timer1, &QTimer::timeout, this, &TSDIAppForm::Timer1Timer);
    // activated comes from the user's choice only. A signal for every index change would also fire
    // when the timer refreshes the list, and would select the port again.
    connect(com_number, &QComboBox::activated, this, &TSDIAppForm::com_numberChange);
    connect(config_cti_soubor, &QPushButton::clicked, this, &TSDIAppForm::config_cti_souborClick);
    connect(config_pis_soubor, &QPushButton::clicked, this, &TSDIAppForm::config_pis_souborClick);
    // clicked, unlike toggled, is not sent by setChecked, so restoring the box in FormCreate does
    // not write the setting back.
    connect(nemecke_texty, &QCheckBox::clicked, this, &TSDIAppForm::nemecke_textyClick);
    connect_transfer_handlers();
    connect(FileNew1, &QAction::triggered, this, &TSDIAppForm::FileNew1Execute);
    connect(FileOpen1, &QAction::triggered, this, &TSDIAppForm::FileOpen1Execute);
    connect(FileSave1, &QAction::triggered, this, &TSDIAppForm::FileSave1Execute);
    connect(FileSaveAs1, &QAction::triggered, this, &TSDIAppForm::FileSave1Execute);
    // The command is looked up when the action is triggered, so it can be set after the window is
    // built; until then the action does nothing.
    connect(FileLogs1, &QAction::triggered, this, [this] {
        if (open_logs_folder_)
            open_logs_folder_();
    });
    connect(FileExit1, &QAction::triggered, this, &TSDIAppForm::FileExit1Execute);
    connect(HelpAbout1, &QAction::triggered, this, &TSDIAppForm::HelpAbout1Execute);
    connect(EditCut1, &QAction::triggered, this, [] { edit_command("cut"); });
    connect(EditCopy1, &QAction::triggered, this, [] { edit_command("copy"); });
    connect(EditPaste1, &QAction::triggered, this, [] { edit_command("paste"); });
}

// German is the default when the settings have no entry. The signal display is built before the
// captions are set, because set_language_captions also relabels its rows.
void TSDIAppForm::FormCreate() {
    german_ = service_.ini.ReadBool("main", "nemecky", true);
    nemecke_texty->setChecked(german_);
    build_signal_display();
    set_language_captions();
}

void TSDIAppForm::set_language_captions() {
    struct Captions {
        QWidget* control;
        const char* other;
        const char* german;
    };
    const Captions table[] = {
        {LbComunication, "Komunikace", "Kommunikation"},
        {config_cti_miv, "Cteni z MIV", "Lesen von MIV"},
        {config_pis_miv, "Zapis do MIV", "Eintr. nach MIV"},
        {config_cti_soubor, "Cteni ze souboru", "Lesen von datei"},
        {config_pis_soubor, "Zapis do douboru", "Eintr. nach datei"},
    };
    for (const Captions& row : table) {
        const QString text = QString::fromLatin1(german_ ? row.german : row.other);
        if (auto* label = qobject_cast<QLabel*>(row.control)) {
            label->setText(text);
            label->adjustSize();
        } else if (auto* button = qobject_cast<QPushButton*>(row.control)) {
            button->setText(text);
        }
    }
    signal_display.relabel(german_, true);
    set_stale_text();
}

void TSDIAppForm::Timer1Timer() {
    const Tick_boxes::Tick tick(tick_boxes_);
    service_.refresh_port_list(*port_list_);
    show_port_state();
    if (service_.tick()) {
        signals_.take_block();
        service_.frame_done();
    }
    follow_port();
    signals_.poll();
    follow_transfer();
    follow_forces();
    follow_ending();
}

// The status line is the link's text; the status line says only "close", the system's reason waits in its
// tool-tip. Each tick brings the same texts as the last but for a change now and then: only a change is
// converted and shown.
void TSDIAppForm::show_port_state() {
    std::string state = service_.port_state_text();
    if (state != shown_port_state_) {
        stav_portu->setText(QString::fromLocal8Bit(state));
        stav_portu->adjustSize();
        shown_port_state_ = std::move(state);
    }
    std::string reason = service_.port_open_error();
    if (reason != shown_port_reason_) {
        stav_portu->setToolTip(QString::fromLocal8Bit(reason));
        shown_port_reason_ = std::move(reason);
    }
}

void TSDIAppForm::config_cti_souborClick() {
    // Clearing the image under a running write would send 0xFF for the rest of it.
    if (service_.busy())
        return;
    OpenDialog->setDefaultSuffix(QString::fromLatin1(config_extension));
    set_name_filter(*OpenDialog, config_filter, design_filter);
    OpenDialog->selectFile(QString::fromLatin1(config_file_name));
    const std::optional<QString> file = choose_file(*OpenDialog, File_kind::configuration);
    if (!file)
        return;
    begin_command(nullptr);
    const Window_load result = service_.load_window(path_of(*file), configuration_window).result;
    record_file(Visit_keeper::File_action::configuration_load, *file, result == Window_load::loaded);
    if (result == Window_load::no_data) {
        tell_no_data("No configuration in ", *file, configuration_window,
                     "Nothing was loaded; the image holds what it held before.");
        return;
    }
    // A file that failed to load left the image as it was, and where that came from.
    if (result == Window_load::loaded)
        image_file_ = *file;
}

void TSDIAppForm::config_pis_souborClick() {
    // Saved while a read fills the image, the file would hold part controller and part old image.
    if (service_.busy())
        return;
    SaveDialog->setDefaultSuffix(QString::fromLatin1(config_extension));
    set_name_filter(*SaveDialog, config_filter, design_filter);
    SaveDialog->selectFile(QString::fromLatin1(config_file_name));
    // A backup must not be replaced in silence: the dialog asks first. Only this command writes what is
    // chosen in it, so only here does it ask.
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    const std::optional<QString> file = choose_file(*SaveDialog, File_kind::configuration);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!file)
        return;
    begin_command(nullptr);
    // Saving used to fail without a word; the user has to know the file is not there, and why.
    std::error_code why;
    const bool saved = service_.save_file(path_of(*file), configuration_window, why);
    record_file(Visit_keeper::File_action::configuration_save, *file, saved);
    if (!saved)
        box_.show_with_detail(Message_kind::error, "File write error occurred!",
                              QDir::toNativeSeparators(*file).toStdString() + ": " + error_words(why));
}

void TSDIAppForm::nemecke_textyClick() {
    german_ = nemecke_texty->isChecked();
    // Goes to the settings store, where FormCreate finds it at the next start.
    service_.ini.WriteBool("main", "nemecky", german_);
    set_language_captions();
}

void TSDIAppForm::FileNew1Execute() {}

void TSDIAppForm::FileOpen1Execute() {
    run_dialog_(*OpenDialog);
}

void TSDIAppForm::FileSave1Execute() {
    run_dialog_(*SaveDialog);
}

// The dialog starts in the folder of the last file of that kind, which the one chosen now replaces.
std::optional<QString> TSDIAppForm::choose_file(QFileDialog& dialog, File_kind kind) {
    const QStringList chosen_before = dialog.selectedFiles();
    dialog.setDirectory(folders_.folder(kind));
    // A proposed name the command set stays proposed in the new folder.
    if (!chosen_before.isEmpty() && !QFileInfo(chosen_before.first()).fileName().isEmpty())
        dialog.selectFile(QFileInfo(chosen_before.first()).fileName());
    const std::optional<QString> file = run_dialog_(dialog);
    if (file)
        folders_.remember(kind, *file);
    return file;
}

std::optional<QString> TSDIAppForm::run_modal(QFileDialog& dialog) {
    return run_file_dialog(dialog);
}

void TSDIAppForm::FileExit1Execute() {
    // Goes through closeEvent like the title bar's button, so closed() is sent on this way out
    // too.
    close();
}

void TSDIAppForm::HelpAbout1Execute() {
    if (about_box_ != nullptr)
        about_box_->exec();
}

// QMainWindow would look for a status bar of its own, so hints are taken here and shown in
// StatusBar. An empty tip, sent when the pointer leaves an action, clears the last one.
bool TSDIAppForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        StatusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

} // namespace ovex

#include "moc_SDIMAIN.cpp"
