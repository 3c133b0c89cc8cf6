#pragma once

#include "signals/T_signal.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace ovex {

// One line of the signal display: a value edit, the kind and state choosers, the force box and the name
// label, bound to one signal record. The row writes only into that record. Its controls stand on the owner
// window and end with it; so does the row itself.
class TconfEdit final : public QObject {
    Q_OBJECT

public:
    static constexpr std::uint8_t signal_kind = 6;
    static constexpr int row_height = 20;
    static constexpr int control_width = 65;

    static const QColor red;
    static const QColor yellow;
    static const QColor lime;
    static const QColor sky_blue;
    // The system's background for entries.
    static QColor window_colour();

    // Hidden choosers take no room: the force box follows the edit at left + 70, the label at left + 95.
    TconfEdit(std::uint8_t kind, QWidget* owner, int left, int top, bool hide_choosers);

    // Binds the row to record as an editable signal row (or not) with the name shown; does not redraw it.
    void configure_as_signal(bool editable, T_signal* record, const QString& name);
    // Redraws the row from its record. A row already showing that record, untouched since, stays as it is.
    void show();
    // Validates the controls against the record; the force box is taken at once all the same.
    void check() { check_or_take(false); }
    // Validates and, when the entry is valid, writes it into the record.
    void take() { check_or_take(true); }
    int next_top() const { return next_top_; }
    // The language of the row's own words: German, or Czech.
    void set_german(bool german);
    // Said on the force box and the edit while not empty: who holds the signal forced. Without it, a forced
    // row whose text is refused says there that the old value is held.
    void set_force_note(const QString& note);

    bool editable() const { return editable_; }
    // The edit holds text the user typed that is neither taken nor left yet; replies must not write over it.
    bool holds_typed_text() const { return typed_; }
    const T_signal* record() const { return record_; }

    QLineEdit* value_edit;
    QComboBox* kind_chooser;
    QComboBox* state_chooser;
    QCheckBox* force_box;
    QLabel* name_label;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check_or_take(bool taking);
    // What the typed number is stored as: tenths, or for a valve row the whole number. Nothing for a text
    // that is no number or lies outside minimum ... maximum, or has no 16-bit form.
    std::optional<std::int16_t> stored_form(const std::optional<float>& typed) const;
    bool whole_numbers() const;
    // The edit's colour for a valid typed number: the window's when the record holds it, yellow otherwise.
    QColor valid_colour(float typed) const;
    // A forced row whose text is refused holds the record's old value: the row says so.
    void follow_refusal(bool refused);
    void show_notes();
    // Writes a value text as show does, with what the check that writing it raises would leave behind.
    void write_shown_text(const QString& text);
    // What the row last drew, so that a redraw with nothing changed can be left out.
    struct Drawn {
        std::array<std::uint8_t, 4> record{};
        std::optional<std::string> text;
        QColor window;
    };
    bool still_drawn(const std::optional<std::string>& text, const QColor& window) const;
    // True when the key is swallowed.
    bool nudge(const QKeyEvent& key);
    void toggle();
    void connect_events();

    float minimum_ = 0.0f;
    float maximum_ = 0.0f;
    float scale_ = 1.0f;
    std::uint8_t kind_;
    bool editable_ = false;
    T_signal* record_ = nullptr;
    int next_top_;
    bool last_force_ = false;
    bool typed_ = false;
    bool german_ = false;
    QString force_note_;
    QString refusal_;
    std::optional<Drawn> drawn_;
    // Set by everything that may change what the controls show, cleared when show has drawn them.
    bool touched_ = true;
    bool writing_text_ = false;
};

} // namespace ovex
