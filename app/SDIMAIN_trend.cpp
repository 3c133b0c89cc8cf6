// The main window's additions beside the described window: recording the live signals to a CSV file, the
// trend window's command and the trend entries of a signal row name's menu.
#include "app/SDIMAIN.h"

#include "app/Trend_view.h"
#include "app/User_folder.h"
#include "signals/Qt_file_name.h"
#include "signals/Signal_catalogue.h"
#include "signals/TconfEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>

namespace ovex {

namespace {

QIcon red_dot() {
    QPixmap image(16, 16);
    // A new pixmap's content is undefined, so the area around the dot has to be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(128, 0, 0));
    painter.setBrush(QColor(220, 0, 0));
    // The circle spans 2.5 to 13.5 both ways, which centres it on 8 in the 16-pixel image.
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(image);
}

QAction* show_in_trend_entry(QMenu& menu, bool chosen) {
    return menu.addAction(chosen ? QStringLiteral("Remove from trend") : QStringLiteral("Show in trend"));
}

// Blocks until the menu closes and returns null when it was dismissed without a choice.
QAction* run_menu_modal(QMenu& menu, const QPoint& where) {
    return menu.exec(where);
}

} // namespace

// Needs the menu bar, tool bar and status bar to exist, and must run before set_trend_view, which
// adds to SignalsMenu.
void TSDIAppForm::build_trend_commands() {
    RecordSignals1 = new QAction(red_dot(), QStringLiteral("&Record signals"), this);
    RecordSignals1->setCheckable(true);
    RecordSignals1->setToolTip(QStringLiteral("Record signals"));
    RecordSignals1->setStatusTip(QStringLiteral("Record the live signals to a CSV file"));
    // triggered does not fire on setChecked, so start_recording and end_recording can set the
    // check mark without calling the handler again.
    connect(RecordSignals1, &QAction::triggered, this, &TSDIAppForm::RecordSignals1Execute);
    SignalsMenu = MainMenu1->addMenu(QStringLiteral("&Signals"));
    SignalsMenu->menuAction()->setStatusTip(QStringLiteral("Recording and trend of the live signals"));
    SignalsMenu->addAction(RecordSignals1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(RecordSignals1);

    RecordDialog = new QFileDialog(this);
    RecordDialog->setAcceptMode(QFileDialog::AcceptSave);
    RecordDialog->setFileMode(QFileDialog::AnyFile);
    RecordDialog->setNameFilter(QStringLiteral("CSV files (*.csv)"));
    RecordDialog->setDefaultSuffix(QStringLiteral("csv"));

    record_note = new QLabel(StatusBar);
    StatusBar->addPermanentWidget(record_note);
    record_note->hide();
    run_menu_ = run_menu_modal;
    // The language box's own handler runs after this one and sets german_.
    connect(nemecke_texty, &QCheckBox::clicked, this, [this](bool german) {
        // The signal's own value is passed because german_ still holds the previous language at
        // this point.
        if (trend_view_ != nullptr)
            trend_view_->set_language(german);
    });
}

// With null the window gets no Trend command and no name menu. With a view, each call creates a
// new Trend action, so call it once.
void TSDIAppForm::set_trend_view(Trend_view* view) {
    trend_view_ = view;
    if (view == nullptr)
        return;
    // Brings the view to the current language; later changes reach it through the check box
    // connection.
    view->set_language(german_);
    Trend1 = new QAction(QStringLiteral("&Trend"), this);
    Trend1->setStatusTip(QStringLiteral("Plot the chosen signals against time"));
    connect(Trend1, &QAction::triggered, this, [this] { trend_view_->show_trend(); });
    SignalsMenu->addAction(Trend1);
    signal_display.set_name_menu([this](int signal, const QPoint& where) { name_menu(signal, where); });
}

void TSDIAppForm::name_menu(int signal, const QPoint& where) {
    if (trend_view_ == nullptr || !Trend_store::can_plot(signal))
        return;
    QMenu menu(this);
    // Read once before the menu opens, so the entry's caption and the change made below agree.
    const bool chosen = trend_store.chosen(signal);
    QAction* entry = show_in_trend_entry(menu, chosen);
    // A dismissed menu gives null, which differs from entry, so the choice stays as it was.
    if (run_menu_(menu, where) != entry)
        return;
    trend_store.choose(signal, !chosen);
    trend_view_->chosen_changed();
    // Only adding a signal brings the trend window up; removing one leaves the window as it is.
    if (!chosen)
        trend_view_->show_trend();
}

// Qt has already flipped the check mark when this runs, so checked is the state the user asked
// for.
void TSDIAppForm::RecordSignals1Execute(bool checked) {
    if (checked)
        start_recording();
    else
        end_recording(false);
}

void TSDIAppForm::start_recording() {
    RecordSignals1->setChecked(false);
    const QString folder = user_folder(QStandardPaths::DocumentsLocation);
    RecordDialog->setDirectory(folder);
    RecordDialog->selectFile(QDir(folder).filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'ovex-signals-'yyyy-MM-dd-HHmmss'.csv'"))));
    const std::optional<QString> file = run_dialog_(*RecordDialog);
    if (!file)
        return;
    // Semicolons and decimal commas, as Czech and German spreadsheets read them, unless the settings name
    // the English style.
    const Csv_style style = csv_style_named(service_.ini.ReadString("record", "separator", ""));
    if (!recorder.start(path_of(*file), german_, style, Signal_recorder::Clock::now())) {
        box_.show(Message_kind::error,
                  ("Cannot write " + QDir::toNativeSeparators(*file) + "!").toStdString());
        return;
    }
    RecordSignals1->setChecked(true);
    record_note->setText(QStringLiteral("Recording to ") + QFileInfo(*file).fileName());
    record_note->show();
}

void TSDIAppForm::end_recording(bool write_failed) {
    const QString file = QDir::toNativeSeparators(qt_file_name(recorder.path()));
    const bool written = recorder.stop() && !write_failed;
    RecordSignals1->setChecked(false);
    record_note->hide();
    if (!written)
        box_.show(Message_kind::error, ("Recording stopped: cannot write " + file + "!").toStdString());
}

// Runs once for each block reply that take_block accepts. With a period of 50 ticks at 100 ticks
// per second and both blocks answered, that makes four calls a second.
void TSDIAppForm::signals_taken() {
    const T_signaly& set = signal_display.received();
    const QDateTime now = QDateTime::currentDateTime();
    // Milliseconds since the epoch are far below 2^53, so the double holds them exactly. The CSV
    // row below uses the same reading of the time.
    trend_store.take(static_cast<double>(now.toMSecsSinceEpoch()), set);
    if (!recorder.recording())
        return;
    if (!recorder.record(now.toString(Qt::ISODateWithMs).toStdString(), set, Signal_recorder::Clock::now()))
        end_recording(true);
}

} // namespace ovex
