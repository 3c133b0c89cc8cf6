#include "signals/TconfEdit.h"

#include "signals/Signal_words.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ovex {

namespace {

constexpr int gap = 5;
constexpr int box_width = 20;
constexpr int box_advance = 25;
constexpr int label_width = 200;
constexpr int small_height = 16;
constexpr int text_drop = 4; // the box and the label sit a little lower than the edit

constexpr float signal_minimum = -500.0f;
constexpr float signal_maximum = 10000.0f;
constexpr float nudge_step = 0.1f;

// A number as the user's locale writes it, decimal separator included. Under a locale with a decimal comma
// a point is taken as the separator too: neither language groups digits in these fields, and a technician
// used to the point must not have a force held at the old value for it.
std::optional<float> read_number(const QString& text) {
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    float number = locale.toFloat(text, &ok);
    const QString separator = locale.decimalPoint();
    if (!ok && separator != QLatin1String(".") && !text.contains(separator)) {
        QString with_separator = text;
        with_separator.replace(QLatin1Char('.'), separator);
        number = locale.toFloat(with_separator, &ok);
    }
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Truncated toward zero after the same nudge away from zero as tenths get, so 45 typed is 45.
std::optional<std::int16_t> whole_number(float number) {
    const float nudged = number > 0.0f ? number + 0.0001f : number - 0.0001f;
    const float whole = std::trunc(nudged);
    if (!(whole >= -32768.0f && whole <= 32767.0f))
        return std::nullopt;
    return static_cast<std::int16_t>(whole);
}

bool is_enter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Without group separators, as the row reads numbers and as value texts are written.
QString fixed_one_decimal(float number) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(number, 'f', 1);
}

QString fixed_whole(float number) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(number, 'f', 0);
}

void paint(QWidget* control, QPalette::ColorRole role, const QColor& colour) {
    if (control->palette().color(role) == colour)
        return;
    QPalette palette = control->palette();
    palette.setColor(role, colour);
    control->setPalette(palette);
}

// An edit or a drop-down list: its entry area, and the face of a list that cannot be typed into.
void paint_entry(QWidget* control, const QColor& colour) {
    paint(control, QPalette::Base, colour);
    if (qobject_cast<QComboBox*>(control) != nullptr)
        paint(control, QPalette::Button, colour);
}

void paint_label(QLabel* label, const QColor& colour) {
    label->setAutoFillBackground(true);
    paint(label, QPalette::Window, colour);
}

QComboBox* chooser(QWidget* owner, int left, int top, bool hidden) {
    auto* box = new QComboBox(owner);
    box->setGeometry(left, top, TconfEdit::control_width, TconfEdit::row_height);
    box->setVisible(!hidden);
    return box;
}

template <std::size_t count>
void add_words(QComboBox* box, const std::array<std::string_view, count>& words) {
    for (const std::string_view word : words)
        box->addItem(QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size())));
}

// The placeholders that leave the edit red: the check that follows them finds no number.
bool leaves_colour(const T_signal& record) {
    const int state = record.state();
    return state == state_nein || state == state_chyb || state == state_nepr;
}

// A focus change inside the window; the window itself losing the focus leaves the entry alone.
bool focus_left_control(const QEvent& event) {
    const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

const QColor TconfEdit::red{255, 0, 0};
const QColor TconfEdit::yellow{255, 255, 0};
const QColor TconfEdit::lime{0, 255, 0};
const QColor TconfEdit::sky_blue{166, 202, 240};

QColor TconfEdit::window_colour() {
    return QGuiApplication::palette().color(QPalette::Base);
}

// The row is a child of the owner made before its controls, so it ends before them and no event of a
// control being destroyed reaches it.
TconfEdit::TconfEdit(std::uint8_t kind, QWidget* owner, int left, int top, bool hide_choosers)
    : QObject(owner), kind_(kind), next_top_(top + row_height) {
    int x = left;
    value_edit = new QLineEdit(owner);
    value_edit->setGeometry(x, top, control_width, row_height);
    x += control_width + gap;
    kind_chooser = chooser(owner, x, top, hide_choosers);
    if (!hide_choosers)
        x += control_width + gap;
    state_chooser = chooser(owner, x, top, hide_choosers);
    if (!hide_choosers)
        x += control_width + gap;
    add_words(kind_chooser, kind_words);
    add_words(state_chooser, state_words);
    force_box = new QCheckBox(owner);
    force_box->setGeometry(x, top + text_drop, box_width, small_height);
    x += box_advance;
    name_label = new QLabel(QStringLiteral("...."), owner);
    name_label->setGeometry(x, top + text_drop, label_width, small_height);
    connect_events();
}

void TconfEdit::connect_events() {
    // A text that show writes is checked by show itself (write_shown_text); every other one here.
    connect(value_edit, &QLineEdit::textChanged, this, [this] {
        if (!writing_text_)
            check();
    });
    connect(value_edit, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    connect(kind_chooser, &QComboBox::activated, this, [this] { check(); });
    connect(state_chooser, &QComboBox::activated, this, [this] { check(); });
    connect(force_box, &QCheckBox::clicked, this, [this] { check(); });
    // However they change, by the user or by the program, the controls no longer show what show drew.
    connect(force_box, &QCheckBox::toggled, this, [this] { touched_ = true; });
    for (QComboBox* box : {kind_chooser, state_chooser})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { touched_ = true; });
    for (QObject* control : {static_cast<QObject*>(value_edit), static_cast<QObject*>(kind_chooser),
                             static_cast<QObject*>(state_chooser), static_cast<QObject*>(force_box),
                             static_cast<QObject*>(name_label)})
        control->installEventFilter(this);
}

bool TconfEdit::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (watched != value_edit)
            break;
        // Enter takes the value as leaving the edit does; a refused text stays typed.
        if (is_enter(key)) {
            take();
            break;
        }
        // Only a key that types a character counts: arrows, Home, Shift or Ctrl must not repaint a typed
        // edit as if it were taken.
        if (!key.text().isEmpty())
            return nudge(key);
        break;
    }
    case QEvent::FocusOut:
        if (watched != name_label && focus_left_control(*event)) {
            typed_ = false;
            take();
        }
        break;
    case QEvent::MouseButtonRelease:
        // Only the left button: the right one opens the name's menu, and no other click may write to the
        // controller.
        if (watched == name_label && static_cast<const QMouseEvent&>(*event).button() == Qt::LeftButton)
            toggle();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TconfEdit::configure_as_signal(bool editable, T_signal* record, const QString& name) {
    kind_ = signal_kind;
    minimum_ = signal_minimum;
    maximum_ = signal_maximum;
    scale_ = 1.0f;
    editable_ = editable;
    record_ = record;
    touched_ = true;
    name_label->setText(name);
    // Like the toolkit's labels, it grows with its text: 200 pixels are the least, and the longest names in
    // the wide "System" face need more; the next column starts far enough to the right.
    name_label->resize(std::max(label_width, name_label->sizeHint().width()), small_height);
}

void TconfEdit::set_german(bool german) {
    if (german == german_)
        return;
    german_ = german;
    touched_ = true;
}

void TconfEdit::show() {
    if (record_ == nullptr)
        return;
    // A reply mostly brings the records the rows show already: such a row is left as it is drawn.
    const std::optional<std::string> text = record_->value_text();
    const QColor window = window_colour();
    if (still_drawn(text, window))
        return;
    // The box first: the check that a new text raises takes the box into the record's force byte, and a
    // record the controller holds forced must keep it. The same text again changes nothing an edit shows (no
    // check runs for it), and a refresh brings mostly the same texts.
    force_box->setChecked(record_->force() != 0);
    last_force_ = force_box->isChecked();
    if (text) {
        const QString shown = QString::fromStdString(*text);
        if (value_edit->text() != shown)
            write_shown_text(shown);
        if (!leaves_colour(*record_))
            paint_entry(value_edit, window);
    }
    const T_signal& record = *record_;
    if (record.kind() == kind_onoff)
        paint_label(name_label, record.on_off().on() && record.state() == state_ok ? lime : sky_blue);
    if (kind_chooser->currentIndex() != record.kind())
        kind_chooser->setCurrentIndex(record.kind());
    if (state_chooser->currentIndex() != record.state())
        state_chooser->setCurrentIndex(record.state());
    paint_entry(kind_chooser, window);
    paint_entry(state_chooser, window);
    force_box->setChecked(record.force() != 0);
    last_force_ = force_box->isChecked();
    follow_refusal(editable_ && last_force_ && !stored_form(read_number(value_edit->text())));
    Drawn drawn{{}, text, window};
    std::copy_n(record.bytes(), drawn.record.size(), drawn.record.begin());
    drawn_ = std::move(drawn);
    touched_ = false;
}

// Writing the text raises the text-changed check, which runs before show goes on. Of all it does, two things
// outlast the rest of show: the force box goes into the record's force byte (1 or 0), and a placeholder
// that show leaves coloured ("...", "ERR", "-x-", no number) is red. Every other colour it paints, show
// paints over, and what it says on the tool-tips show says anew. So that is done here instead, and the
// check left out: it read the number back and painted the colours twice for every new value.
void TconfEdit::write_shown_text(const QString& text) {
    writing_text_ = true;
    value_edit->setText(text);
    writing_text_ = false;
    // A row that is not editable only redraws itself on the event, and show goes on to do just that.
    if (!editable_)
        return;
    record_->set_force(force_box->isChecked() ? 1 : 0);
    if (leaves_colour(*record_))
        paint_entry(value_edit, red);
}

bool TconfEdit::still_drawn(const std::optional<std::string>& text, const QColor& window) const {
    return !touched_ && drawn_ && drawn_->text == text && drawn_->window == window &&
           std::equal(drawn_->record.begin(), drawn_->record.end(), record_->bytes());
}

void TconfEdit::check_or_take(bool taking) {
    if (!editable_ || record_ == nullptr) {
        show();
        return;
    }
    T_signal& record = *record_;
    std::optional<float> typed = read_number(value_edit->text());
    if (typed)
        *typed *= scale_;
    const std::optional<std::int16_t> stored = stored_form(typed);
    if (!stored)
        paint_entry(value_edit, red);

    const bool was_forced = last_force_;
    last_force_ = force_box->isChecked();
    record.set_force(last_force_ ? 1 : 0);
    if (last_force_ && !was_forced)
        state_chooser->setCurrentIndex(state_ok);

    if (stored && taking) {
        typed_ = false;
        record.set_value(*stored);
        record.set_kind(static_cast<std::uint8_t>(kind_chooser->currentIndex()));
        record.set_state(static_cast<std::uint8_t>(state_chooser->currentIndex()));
        show();
    }
    if (stored)
        paint_entry(value_edit, valid_colour(*typed));
    paint_entry(kind_chooser, kind_chooser->currentIndex() == record.kind() ? window_colour() : yellow);
    paint_entry(state_chooser, state_chooser->currentIndex() == record.state() ? window_colour() : yellow);
    follow_refusal(last_force_ && !stored);
    // After the show a take ends with: the colours just painted are not show's.
    touched_ = true;
}

bool TconfEdit::whole_numbers() const {
    return kind_chooser->currentIndex() == kind_vent;
}

// Tenths that do not fit the record would wrap round into another value: such a text is invalid.
std::optional<std::int16_t> TconfEdit::stored_form(const std::optional<float>& typed) const {
    if (!typed || *typed < minimum_ || *typed > maximum_)
        return std::nullopt;
    if (whole_numbers())
        return whole_number(*typed);
    if (const std::optional<T_teplota> tenths = T_teplota::from_degrees(*typed))
        return tenths->value;
    return std::nullopt;
}

QColor TconfEdit::valid_colour(float typed) const {
    const float held =
        whole_numbers() ? static_cast<float>(record_->value()) : static_cast<float>(record_->value()) * 0.1f;
    return held == typed ? window_colour() : yellow;
}

bool TconfEdit::nudge(const QKeyEvent& key) {
    const std::optional<float> number = read_number(value_edit->text());
    bool swallowed = false;
    std::optional<float> value = number;
    if (number) {
        const QString text = key.text();
        const bool up = text == QLatin1String("w") || text == QLatin1String("q");
        const bool down = text == QLatin1String("s") || text == QLatin1String("a");
        if (up || down) {
            swallowed = true;
            // A valve holds whole numbers: a tenth would be cut off again and the nudge would do nothing.
            const float step = whole_numbers() ? 1.0f : nudge_step;
            value = *number + (up ? step : -step);
            value_edit->setText(whole_numbers() ? fixed_whole(*value) : fixed_one_decimal(*value));
            take();
        }
    }
    // A number the record does not hold stays yellow: only taking it makes it the window's colour.
    const bool fits = stored_form(value).has_value();
    paint_entry(value_edit, fits && record_ != nullptr ? valid_colour(*value) : red);
    touched_ = true;
    return swallowed;
}

void TconfEdit::set_force_note(const QString& note) {
    if (note == force_note_)
        return;
    force_note_ = note;
    show_notes();
}

void TconfEdit::follow_refusal(bool refused) {
    QString refusal;
    if (refused && record_ != nullptr) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString held = QString::fromStdString(record_->value_text().value_or(std::string()));
        refusal =
            (german_ ? QString::fromUtf8("„%1“ wird nicht übernommen: keine Zahl von %2 bis %3. MIV wird auf "
                                         "dem bisherigen Wert %4 gehalten.")
                     : QString::fromUtf8("„%1“ se nepřevezme: není to číslo od %2 do %3. MIV je držen na "
                                         "dosavadní hodnotě %4."))
                .arg(value_edit->text(), locale.toString(minimum_, 'f', 0), locale.toString(maximum_, 'f', 0),
                     held.trimmed());
    }
    if (refusal == refusal_)
        return;
    refusal_ = refusal;
    show_notes();
}

void TconfEdit::show_notes() {
    // A force the controller holds was not taken here, whatever the edit shows.
    const QString& note = force_note_.isEmpty() ? refusal_ : force_note_;
    force_box->setToolTip(note);
    value_edit->setToolTip(note);
}

void TconfEdit::toggle() {
    if (record_ == nullptr || record_->kind() != kind_onoff)
        return;
    value_edit->setText(value_edit->text() != QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0"));
    take();
}

} // namespace ovex

#include "moc_TconfEdit.cpp"
