#pragma once

#include <QRect>
#include <QSize>

#include <string>

class QWidget;

namespace ovex {

class Log_settings;

// Where the user put a window, kept in a section of the settings: Left and Top of its frame, Width and
// Height of its client area, Maximised (0 or 1). A stored place is used only where the window can be taken
// hold of on a screen. Only what the user changed is written, never the program's own placing, so a run in
// which nobody moved the window adds nothing to the settings.
class Window_memory {
public:
    // window and settings must outlive the memory. A stored size smaller than least is made least.
    Window_memory(QWidget& window, Log_settings& settings, std::string section, QSize least = {});

    // Puts the window where the section says, when that lies on a screen, with its state (maximised or
    // not) as kept with the place; a window kept maximised is maximised wherever it opens. True when the
    // section gave the window its place or maximised it.
    bool restore();
    // The window's place now is the program's choice: not written unless the user changes it.
    void placed();
    // Writes the window's place and state when they are not those read or placed. A maximised or
    // minimised window keeps the place it has when restored.
    void remember();

private:
    struct Place {
        QRect normal;
        bool maximised = false;
        bool operator==(const Place&) const = default;
    };
    Place current() const;

    QWidget& window_;
    Log_settings& settings_;
    std::string section_;
    QSize least_;
    Place known_;
};

} // namespace ovex
