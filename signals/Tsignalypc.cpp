/*
 * Builds the signal display and keeps it in step with the controller's replies. Records arrive one
 * by one through store_received, and refresh_from_received then brings the rows up to date once
 * the reply is complete. Signal_forces works on the same shown_ and received_ sets and decides
 * which way a record goes, while this class draws the rows and their force notes. Rows and panels
 * exist only after build; rows_ is indexed by signal number and stays null for a signal without a
 * row.
 */
#include "signals/Tsignalypc.h"

#include "signals/Signal_catalogue.h"
#include "signals/TconfEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <span>

namespace ovex {

namespace {

// One table for compact rows and one for full rows; this terminal uses the same places for both.
constexpr Tblok compact_panels[panel_count] = {
    {0, 0, 0, "TEPLOTY", "TEMPERATUREN"},
    {35, 350, 0, "VÝSTUPY", "AUSGÄNGE"},
    {25, 350, 370, "VSTUPY", "EINGÄNGE"},
    {61, 700, 0, "SIGNÁLY", "INFO"},
    {0, 0, 0, "", ""},
};
constexpr Tblok full_panels[panel_count] = {
    {0, 0, 0, "TEPLOTY", "TEMPERATUREN"},
    {35, 350, 0, "VÝSTUPY", "AUSGÄNGE"},
    {25, 350, 370, "VSTUPY", "EINGÄNGE"},
    {61, 700, 0, "SIGNÁLY", "INFO"},
    {0, 0, 0, "", ""},
};

// Rows of each panel, top to bottom. Panel 0 leaves a gap after signal 17; panel 3 starts a second column
// after signal 86.
constexpr int panel_0_rows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 80, 81, 82};
constexpr int panel_1_rows[] = {35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 59, 60};
constexpr int panel_2_rows[] = {25, 26, 27};
constexpr int panel_3_rows[] = {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,
                                76, 77, 78, 83, 84, 85, 86, 28, 29, 30, 87, 88, 89, 49, 50};
// Indexed like the panel tables above, so the order must match. The fifth panel is hidden and has
// no rows.
constexpr std::span<const int> panel_rows[panel_count] = {
    panel_0_rows, panel_1_rows, panel_2_rows, panel_3_rows, {}};

constexpr int panel_width = 330;
constexpr int panel_height = 25;
constexpr int caption_room = 30;
constexpr int gap_after_17 = 10;
// 13 pixels right of the designed 250, so that the longest German names of the first column end before the
// second column's boxes ("BLOCKIERUNG KESSEL 2" needs 168 pixels in the designed face, 250 left it 155).
constexpr int second_column_shift = 263;
// Measured from the top passed to build, not from the panel's own offset.
constexpr int second_column_top = 290;
// A spare slot on screen, but the controller reports its hydraulic scheme there.
constexpr int scheme_signal = 79;
const QColor money_green{192, 220, 192};

// Both tables must keep their panels in the same order, because panels_ and panel_rows are indexed
// by the same position whichever table is used.
const Tblok* table(bool compact) {
    return compact ? compact_panels : full_panels;
}

QString caption(const Tblok& blok, bool german) {
    return QString::fromUtf8(german ? blok.german : blok.czech);
}

QString signal_name(int signal, bool german) {
    const Signal_entry& entry = signal_catalogue()[static_cast<std::size_t>(signal)];
    const std::string_view name = german ? entry.german : entry.czech;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

bool spare(int signal) {
    return is_spare_slot(signal_catalogue()[static_cast<std::size_t>(signal)]);
}

QLabel* make_panel(QWidget* owner, int x, int y, const QString& text) {
    auto* panel = new QLabel(text, owner);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    panel->setGeometry(x - 2, y, panel_width, panel_height);
    // A label does not paint its background by default, so without this the palette colour below
    // would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, money_green);
    panel->setPalette(palette);
    return panel;
}

} // namespace

// Each panel starts its own x and y, and build_row moves y down past the row it made. In panel 3
// the rows start at left + 700; after signal 86 they go on at left + 963 and top + 290.
void Tsignalypc::build(QWidget* owner, int left, int top, bool german, int /*client_height*/, bool compact) {
    const Tblok* bloks = table(compact);
    for (int i = 0; i < panel_count; ++i) {
        const Tblok& blok = bloks[i];
        int x = left + blok.x_offset;
        int y = top + blok.y_offset;
        panels_[static_cast<std::size_t>(i)] = make_panel(owner, x, y, caption(blok, german));
        // A panel without a caption is still created, only hidden, so relabel can set the text of
        // every entry in panels_ without a null check.
        if (blok.czech[0] != '\0')
            y += caption_room;
        else
            panels_[static_cast<std::size_t>(i)]->setVisible(false);
        for (const int signal : panel_rows[i]) {
            build_row(owner, signal, x, y, german, compact);
            if (i == 0 && signal == 17)
                y += gap_after_17;
            if (i == 3 && signal == 86) {
                x += second_column_shift;
                y = top + second_column_top;
            }
        }
    }
    // Must follow the loop: a name's room depends on the boxes of all rows, including those of
    // panels built later.
    fit_names();
    german_ = german;
    built_ = true;
}

// A name label keeps its width where it has room, and ends before the next box on its line and within the
// owner's designed width (its least width) otherwise, so an on/off signal's coloured bar is neither cut nor
// run under another row's value. The text itself is never cut here.
void Tsignalypc::fit_names() {
    for (TconfEdit* row : rows_) {
        if (row == nullptr)
            continue;
        QLabel* name = row->name_label;
        const QWidget* owner = name->parentWidget();
        // An owner without a minimum width is measured by its current width instead.
        int limit = owner->minimumWidth() > 0 ? owner->minimumWidth() : owner->width();
        const QRect bar = name->geometry();
        for (const TconfEdit* other : rows_) {
            if (other == nullptr)
                continue;
            const QRect box = other->value_edit->geometry();
            // Only boxes that start to the right of the name and overlap it vertically count; the
            // nearest of them sets the limit.
            if (box.left() > bar.left() && box.top() <= bar.bottom() && box.bottom() >= bar.top())
                limit = std::min(limit, box.left());
        }
        // The text's own width wins over the limit. For a name at 20 that is 200 wide, with the
        // next box at 180, the room is 160: a text of 120 gives a width of 160, a text of 168
        // gives 168.
        name->resize(std::max(name->sizeHint().width(), std::min(bar.width(), limit - bar.left())),
                     bar.height());
    }
}

// Takes y by reference and leaves it at the top of the next row. The row is given the address of
// the record in shown_, so what it edits is the shown set, not the received one.
void Tsignalypc::build_row(QWidget* owner, int signal, int x, int& y, bool german, bool compact) {
    auto* row = new TconfEdit(TconfEdit::signal_kind, owner, x, y, compact);
    rows_[static_cast<std::size_t>(signal)] = row;
    row->set_german(german);
    row->configure_as_signal(true, &shown_[signal], signal_name(signal, german));
    row->show();
    y = row->next_top();
    if (name_menu_)
        offer_name_menu(signal);
}

// Names are connected when a menu is first set. Replacing that menu by another needs no new
// connection, since the handler reads name_menu_ at each click; connecting again would call the
// menu twice.
void Tsignalypc::set_name_menu(Name_menu menu) {
    const bool first = !name_menu_;
    name_menu_ = std::move(menu);
    if (!first || !name_menu_)
        return;
    for (int signal = 0; signal < signal_count; ++signal) {
        if (rows_[static_cast<std::size_t>(signal)] != nullptr)
            offer_name_menu(signal);
    }
}

void Tsignalypc::offer_name_menu(int signal) {
    QLabel* name = rows_[static_cast<std::size_t>(signal)]->name_label;
    name->setContextMenuPolicy(Qt::CustomContextMenu);
    // The label is also the context object, so the connection ends when the label is destroyed.
    QObject::connect(name, &QWidget::customContextMenuRequested, name,
                     [this, signal, name](const QPoint& at) {
                         if (name_menu_)
                             name_menu_(signal, name->mapToGlobal(at));
                     });
}

void Tsignalypc::relabel(bool german, bool compact) {
    if (!built_)
        return;
    // Has to be set before the loop, because note_force picks the language of its tool-tip from
    // it.
    german_ = german;
    for (int signal = 0; signal < signal_count; ++signal) {
        if (spare(signal))
            continue;
        // Used without a null check, so every signal that is not a spare slot needs an entry in
        // panel_rows.
        TconfEdit* row = rows_[static_cast<std::size_t>(signal)];
        row->set_german(german);
        row->configure_as_signal(true, &shown_[signal], signal_name(signal, german));
        note_force(signal);
    }
    fit_names();
    const Tblok* bloks = table(compact);
    for (int signal = 0; signal < signal_count; ++signal) {
        for (int i = 0; i < panel_count; ++i) {
            // Signal 0 matches both panel 0 and the hidden last panel, which just gets its empty
            // caption again.
            if (bloks[i].first_signal == signal)
                panels_[static_cast<std::size_t>(i)]->setText(caption(bloks[i], german));
        }
    }
}

// A block counts as stored once its first record arrives; block 1 sets element 0 and block 2
// element 1. The flags are not cleared again here.
void Tsignalypc::store_received(T_signal record, int index) {
    forces_.store(record, index);
    for (const int block : {1, 2}) {
        if (index == block_first(block))
            block_stored_[static_cast<std::size_t>(block - 1)] = true;
    }
}

// A row holding typed text waits to be taken or left; the reply after that refreshes it.
void Tsignalypc::refresh_from_received() {
    for (int signal = 0; signal < signal_count; ++signal) {
        if (spare(signal))
            continue;
        TconfEdit* row = rows_[static_cast<std::size_t>(signal)];
        // The row may be null, as replies can be taken in before the build; the forces are then
        // still brought up to date.
        if (forces_.refresh(signal, row != nullptr && row->holds_typed_text())) {
            if (row != nullptr)
                row->show();
            forces_.shown_drawn(signal);
        }
        note_force(signal);
    }
}

// Passes over spare slots and signals nobody holds, and without with_controller_held also those
// the controller holds. A signal with no row is released all the same.
void Tsignalypc::release(bool with_controller_held) {
    for (int signal = 0; signal < signal_count; ++signal) {
        const Force_holder holder = forces_.holder(signal);
        if (spare(signal) || holder == Force_holder::none ||
            (holder == Force_holder::controller && !with_controller_held))
            continue;
        forces_.release(signal);
        if (TconfEdit* row = rows_[static_cast<std::size_t>(signal)]) {
            row->show();
            note_force(signal);
        }
    }
}

int Tsignalypc::own_forced_count() const {
    int count = 0;
    for (int signal = 0; signal < signal_count; ++signal)
        count += forces_.forced(signal) && forces_.holder(signal) != Force_holder::controller ? 1 : 0;
    return count;
}

// A hold by the controller takes precedence over a pending release. In all other cases the empty
// text removes an earlier note, so this must run again whenever a signal's force may have changed.
void Tsignalypc::note_force(int signal) {
    TconfEdit* row = rows_[static_cast<std::size_t>(signal)];
    if (row == nullptr)
        return;
    if (forces_.holder(signal) == Force_holder::controller)
        row->set_force_note(
            german_
                ? QString::fromUtf8("MIV hält dieses Signal erzwungen; gesetzt hat es nicht dieses Programm. "
                                    "Häkchen entfernen gibt es frei.")
                : QString::fromUtf8("MIV drží tento signál vynucený; nenastavil ho tento program. "
                                    "Zrušením zaškrtnutí se uvolní."));
    else if (forces_.releasing(signal))
        row->set_force_note(german_ ? QString::fromUtf8("Freigabe an MIV gesendet, noch nicht bestätigt.")
                                    : QString::fromUtf8("Uvolnění odesláno do MIV, zatím nepotvrzeno."));
    else
        row->set_force_note(QString());
}

const std::uint8_t* Tsignalypc::block_data(int block) const {
    // The ovex:: prefix is needed here and in the three methods below: the bare name would find
    // the member itself, not the free function.
    return ovex::block_data(received_, block);
}

int Tsignalypc::block_first(int block) {
    return ovex::block_first(block);
}

int Tsignalypc::block_count(int block) {
    return ovex::block_count(block);
}

int Tsignalypc::block_bytes(int block) {
    return ovex::block_bytes(block);
}

std::int16_t Tsignalypc::scheme_number() const {
    // Read from received_, because refresh_from_received skips spare slots and so does not bring
    // the shown record up to date.
    return received_[scheme_signal].value();
}

} // namespace ovex
