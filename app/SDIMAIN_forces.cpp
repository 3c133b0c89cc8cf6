// The main window's additions for forced signals: how many are forced, in the status bar while any is, the
// list its click shows, "Release all forced signals", and the question asked before a close or a port change
// would leave the controller forced.
#include "app/Force_words.h"
#include "app/SDIMAIN.h"
#include "signals/Signal_catalogue.h"
#include "signals/TconfEdit.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>

namespace ovex {

namespace {

// The number indexes the catalogue directly, with no range check here, so callers must pass a
// valid catalogue index.
std::string trimmed_name(int signal, bool german) {
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    std::string name(german ? entry.german : entry.czech);
    // Only blanks at the end go; those inside a name stay, and a name of nothing but blanks comes
    // out empty.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// The order of the tests matters: a signal being released reads as unconfirmed whoever holds it,
// and only then does the holder decide the words.
const char* holder_words(const Forced_signal& forced, bool german) {
    if (forced.releasing)
        return german ? "Freigabe nicht bestätigt" : "uvolnění nepotvrzeno";
    if (forced.holder == Force_holder::controller)
        return german ? "von MIV gehalten" : "drží MIV";
    return german ? "hier erzwungen" : "vynuceno zde";
}

// "RELAIS KESSEL PUMPE: 0 (hier erzwungen)"
std::string forced_line(const Forced_signal& forced, bool german) {
    // A record without a value text still gets its line, with nothing between the colon and the
    // bracket.
    return trimmed_name(forced.signal, german) + ": " + forced.record.value_text().value_or(std::string()) +
           " (" + holder_words(forced, german) + ")";
}

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Has to run before the first follow_forces(), which uses both the action and the note made here.
// SignalsMenu and StatusBar must exist by then.
void TSDIAppForm::build_force_commands() {
    ReleaseAll1 = new QAction(QStringLiteral("Release all forced signals"), this);
    ReleaseAll1->setStatusTip(QStringLiteral("Release every signal forced in the controller"));
    // Starts disabled; follow_forces() enables it once the count is above zero.
    ReleaseAll1->setEnabled(false);
    connect(ReleaseAll1, &QAction::triggered, this, &TSDIAppForm::ReleaseAll1Execute);
    SignalsMenu->addAction(ReleaseAll1);

    forced_note = new QLabel(StatusBar);
    QFont bold = forced_note->font();
    bold.setBold(true);
    forced_note->setFont(bold);
    forced_note->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the window watches the label's events and eventFilter()
    // picks out the click.
    forced_note->installEventFilter(this);
    StatusBar->addPermanentWidget(forced_note);
    forced_note->setVisible(false);
}

// On every tick; only a new count or language gives the note a new text.
void TSDIAppForm::follow_forces() {
    const int count = signal_display.forced_count();
    // The language is part of the key: with 3 signals forced, a switch from Czech to German
    // changes {3, false} to {3, true} and the note is written anew.
    const std::pair<int, bool> shown{count, german_};
    if (shown == shown_forced_)
        return;
    shown_forced_ = shown;
    forced_note->setText(count > 0 ? utf8(forced_count_text(count, german_)) : QString());
    forced_note->setVisible(count > 0);
    ReleaseAll1->setEnabled(count > 0);
}

bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == forced_note && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        list_forced(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // The release is used up here; other events go on to the base class.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Choosing a signal puts the cursor in its row.
void TSDIAppForm::list_forced(const QPoint& where) {
    // A copy taken before the menu opens; the entries keep signal numbers, so the choice is looked
    // up by number afterwards.
    const std::vector<Forced_signal> forced = signal_display.forced_signals();
    if (forced.empty())
        return;
    QMenu menu(this);
    std::vector<std::pair<QAction*, int>> entries;
    for (const Forced_signal& signal : forced)
        entries.emplace_back(menu.addAction(utf8(forced_line(signal, german_))), signal.signal);
    menu.addSeparator();
    menu.addAction(ReleaseAll1);
    // "Release all" is not among the entries, so choosing it moves no cursor; its own triggered
    // signal runs ReleaseAll1Execute().
    QAction* chosen = run_menu_(menu, where);
    for (const auto& [entry, signal] : entries) {
        // A signal may have no row to go to; choosing it then does nothing.
        if (entry == chosen && signal_display.row(signal) != nullptr)
            signal_display.row(signal)->value_edit->setFocus(Qt::OtherFocusReason);
    }
}

// Releases without asking and without the wait that begin_release_wait() starts, so nothing is
// closed and no port changes afterwards.
void TSDIAppForm::ReleaseAll1Execute() {
    const std::vector<Forced_signal> forced = signal_display.forced_signals();
    if (forced.empty())
        return;
    record("Releasing all forced signals: " + forced_names(forced));
    signal_display.release_all();
    // Brings the note and the action up to date at once instead of at the next tick.
    follow_forces();
}

// One line per signal with no line break at the end; an empty list gives an empty string.
std::string TSDIAppForm::forced_lines(const std::vector<Forced_signal>& forced) const {
    std::string lines;
    for (const Forced_signal& signal : forced)
        lines += (lines.empty() ? "" : "\n") + forced_line(signal, german_);
    return lines;
}

// "36 RELAIS KESSEL PUMPE, 70 SOLL TEMPERATUR HK 1", for the log.
std::string TSDIAppForm::forced_names(const std::vector<Forced_signal>& forced) const {
    std::string names;
    for (const Forced_signal& signal : forced)
        names += (names.empty() ? "" : ", ") + std::to_string(signal.signal) + " " +
                 trimmed_name(signal.signal, german_);
    return names;
}

// Only asks: releasing, logging and going on are left to may_close() and com_numberChange(), which
// call it only when something is forced.
TSDIAppForm::Forced_answer TSDIAppForm::ask_about_forces(Forced_question question) {
    const bool closing = question == Forced_question::close;
    // The count and the lines in the box come from this one list, so they agree with each other.
    const std::vector<Forced_signal> forced = signal_display.forced_signals();
    const std::string count = forced_count_text(static_cast<int>(forced.size()), german_);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("OVEX terminal"), QString(), QMessageBox::NoButton,
                    this);
    // Each text starts with a full stop because it is joined straight onto the count.
    const char* ask = german_
                          ? (closing ? ". Vor dem Schließen freigeben?" : ". Vor dem Portwechsel freigeben?")
                          : (closing ? ". Uvolnit je před zavřením?" : ". Uvolnit je před změnou portu?");
    box.setText(utf8(count + ask));
    box.setInformativeText(utf8(forced_lines(forced)));
    QPushButton* release =
        box.addButton(utf8(german_ ? (closing ? "Freigeben und schließen" : "Freigeben und Port wechseln")
                                   : (closing ? "Uvolnit a zavřít" : "Uvolnit a změnit port")),
                      QMessageBox::AcceptRole);
    QPushButton* leave = box.addButton(
        utf8(german_ ? (closing ? "Erzwungen lassen und schließen" : "Erzwungen lassen und Port wechseln")
                     : (closing ? "Nechat vynucené a zavřít" : "Nechat vynucené a změnit port")),
        QMessageBox::DestructiveRole);
    QPushButton* back = box.addButton(utf8(german_ ? "Zurück" : "Zpět"), QMessageBox::RejectRole);
    // Enter releases, while Escape goes back and leaves both the forces and the window or port as
    // they are.
    box.setDefaultButton(release);
    box.setEscapeButton(back);
    QAbstractButton* chosen = ask_(box);
    if (chosen == release)
        return Forced_answer::release;
    if (chosen == leave)
        return Forced_answer::leave;
    // Any result but the two buttons above, a null one included, counts as going back, so nothing
    // is released or closed without a clear choice.
    return Forced_answer::back;
}

} // namespace ovex
