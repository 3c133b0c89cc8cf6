// How the main window closes, and changes the port, while a transfer runs or signals are forced: it asks
// first, and what it then has to do runs on in the ticks, so the link and the polling go on meanwhile. With
// no transfer running and nothing forced, a close is a close.
#include "app/SDIMAIN.h"
#include "flash/Tprogress_win.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <cstdio>

namespace ovex {

namespace {

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QAbstractButton* TSDIAppForm::ask_modal(QMessageBox& box) {
    box.exec();
    return box.clickedButton();
}

void TSDIAppForm::closeEvent(QCloseEvent* event) {
    if (!may_close()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        ended_ = true;
        Q_EMIT closed();
    }
}

void TSDIAppForm::end_by_system() {
    if (ended_ || ending_.by_system)
        return;
    ending_.by_system = true;
    record("The system asks the program to end");
    settle_system_end();
}

// Nobody is asked: a transfer is cancelled, then what this program forced is released as far as the link
// allows; what the controller held on its own stays as it is. Each step runs on in the ticks.
void TSDIAppForm::settle_system_end() {
    if (ending_.transfer_stop || ending_.release_ticks_left)
        return;
    if (service_.busy()) {
        stop_transfer_for_close();
        return;
    }
    if (!ending_.released && signal_display.own_forced_count() > 0) {
        begin_release_wait(std::nullopt);
        return;
    }
    ending_.settled = true;
}

bool TSDIAppForm::may_close() {
    if (ending_.close_now || ended_)
        return true;
    if (ending_.by_system) {
        if (!ending_.settled)
            return false;
        const std::vector<Forced_signal> forced = signal_display.forced_signals();
        if (!forced.empty())
            record("Closed with signals left forced: " + forced_names(forced));
        return true;
    }
    // Already under way: the ticks finish it, and a close asked for during a port change's wait closes.
    if (ending_.transfer_stop || ending_.release_ticks_left) {
        ending_.then_port.reset();
        return false;
    }
    if (service_.busy()) {
        if (!ask_to_stop_transfer())
            return false;
        // It may have ended while the question was open.
        if (service_.busy()) {
            stop_transfer_for_close();
            return false;
        }
    }
    const std::vector<Forced_signal> forced = signal_display.forced_signals();
    if (forced.empty())
        return true;
    switch (ask_about_forces(Forced_question::close)) {
    case Forced_answer::release:
        begin_release_wait(std::nullopt);
        return false;
    case Forced_answer::leave:
        record("Closed with signals left forced: " + forced_names(forced));
        return true;
    case Forced_answer::back:
        return false;
    }
    return false;
}

namespace {

using Running = TSDIAppForm::Running_transfer;

const char* running_words(Running running) {
    switch (running) {
    case Running::firmware_write:
        return "A firmware write is running (%u %%). Closing stops it after the block in flight and "
               "leaves the controller with a partial firmware.";
    case Running::firmware_verify:
        return "A firmware verify is running (%u %%). Closing stops it after the block in flight; "
               "the firmware is not verified.";
    case Running::configuration_read:
        return "A configuration read is running (%u %%). Closing stops it after the block in flight.";
    case Running::configuration_write:
        return "A configuration write is running (%u %%). Closing stops it after the block in flight and "
               "leaves the controller with a partial configuration.";
    case Running::other:
        break;
    }
    return "A transfer is running (%u %%). Closing stops it after the block in flight.";
}

const char* running_name(Running running) {
    switch (running) {
    case Running::firmware_write:
        return "firmware write";
    case Running::firmware_verify:
        return "firmware verify";
    case Running::configuration_read:
        return "configuration read";
    case Running::configuration_write:
        return "configuration write";
    case Running::other:
        break;
    }
    return "transfer";
}

unsigned shown_percent(const Tprogress_win* window) {
    return window != nullptr ? static_cast<unsigned>(window->Bar->value()) : 0;
}

} // namespace

// The percentage is the progress window's own.
bool TSDIAppForm::ask_to_stop_transfer() {
    char text[256];
    std::snprintf(text, sizeof text, running_words(running_transfer_), shown_percent(progress_window_));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("OVEX terminal"), QString::fromLatin1(text),
                    QMessageBox::NoButton, this);
    QPushButton* stop = box.addButton(QStringLiteral("Stop and close"), QMessageBox::DestructiveRole);
    QPushButton* back = box.addButton(QStringLiteral("Go back"), QMessageBox::RejectRole);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    return ask_(box) == stop;
}

// Cancelled as its Cancel button cancels it: it stops before the next block, and its end is recorded as
// every transfer's is. The close follows once it has ended.
void TSDIAppForm::stop_transfer_for_close() {
    record(std::string("Closing the window during the ") + running_name(running_transfer_) + " at " +
           std::to_string(shown_percent(progress_window_)) + " %: cancelled after the block in flight");
    if (progress_window_ != nullptr)
        progress_window_->CancelClick();
    ending_.transfer_stop = 0;
}

void TSDIAppForm::begin_release_wait(std::optional<std::string> then_port) {
    std::vector<Forced_signal> forced = signal_display.forced_signals();
    if (ending_.by_system)
        std::erase_if(forced,
                      [](const Forced_signal& signal) { return signal.holder == Force_holder::controller; });
    record(std::string("Releasing forced signals before ") + (then_port ? "changing the port" : "closing") +
           ": " + forced_names(forced));
    ending_.then_port = std::move(then_port);
    ending_.release_ticks_left = release_wait_ticks;
    if (ending_.by_system)
        signal_display.release_own();
    else
        signal_display.release_all();
    follow_forces();
    StatusBar->showMessage(
        utf8(german_ ? "Erzwungene Signale werden freigegeben …" : "Uvolňují se vynucené signály …"));
}

// In the tick. What comes after the waiting may ask or tell in a box, so it runs after the tick; an end
// the system asked for tells nobody and goes on at once.
void TSDIAppForm::follow_ending() {
    if (ending_.transfer_stop) {
        if (service_.busy() && ++*ending_.transfer_stop < transfer_stop_ticks)
            return;
        ending_.transfer_stop.reset();
        if (ending_.by_system)
            settle_system_end();
        else
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    if (!ending_.release_ticks_left)
        return;
    const int waiting = ending_.by_system ? signal_display.own_forced_count() : signal_display.forced_count();
    if (waiting > 0 && --*ending_.release_ticks_left > 0)
        return;
    ending_.release_ticks_left.reset();
    if (!ending_.by_system) {
        QMetaObject::invokeMethod(
            this, [this] { finish_release_wait(); }, Qt::QueuedConnection);
        return;
    }
    record_unconfirmed();
    ending_.released = true;
    settle_system_end();
}

// The releases that the controller did not confirm in time, for the log; true when there were any.
bool TSDIAppForm::record_unconfirmed() {
    StatusBar->clearMessage();
    std::vector<Forced_signal> left = signal_display.forced_signals();
    if (ending_.by_system)
        std::erase_if(left, [](const Forced_signal& signal) { return !signal.releasing; });
    if (left.empty()) {
        record("Forced signals released: the controller confirmed every release");
        return false;
    }
    record("Not confirmed by the controller, maybe still forced: " + forced_names(left));
    return true;
}

void TSDIAppForm::finish_release_wait() {
    if (record_unconfirmed())
        box_.show_with_detail(Message_kind::error,
                              german_ ? "MIV hat nicht jede Freigabe bestätigt; diese Signale sind "
                                        "vielleicht noch erzwungen:"
                                      : "MIV nepotvrdil každé uvolnění; tyto signály mohou zůstat vynuceny:",
                              forced_lines(signal_display.forced_signals()));
    if (ending_.then_port) {
        const std::string port = *ending_.then_port;
        ending_.then_port.reset();
        service_.select_port(port);
        return;
    }
    ending_.close_now = true;
    close();
}

void TSDIAppForm::com_numberChange(int index) {
    const std::string name = com_number->itemText(index).toLocal8Bit().toStdString();
    if (ending_.release_ticks_left) {
        // Waiting already: a port change waits for the port chosen last; a close stays a close.
        if (ending_.then_port)
            ending_.then_port = name;
        else
            restore_port_choice();
        return;
    }
    const std::vector<Forced_signal> forced = signal_display.forced_signals();
    if (!forced.empty()) {
        switch (ask_about_forces(Forced_question::port_change)) {
        case Forced_answer::release:
            begin_release_wait(name);
            return;
        case Forced_answer::leave:
            record("Port changed with signals left forced: " + forced_names(forced));
            break;
        case Forced_answer::back:
            restore_port_choice();
            return;
        }
    }
    service_.select_port(name);
}

void TSDIAppForm::restore_port_choice() {
    com_number->setCurrentIndex(com_number->findText(QString::fromLocal8Bit(service_.port_view().name)));
}

} // namespace ovex
