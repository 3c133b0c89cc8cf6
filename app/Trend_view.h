#pragma once

#include <functional>
#include <memory>
#include <string>

class QSize;
class QWidget;

namespace ovex {

class Message_box;
class Tini_file;
class Trend_store;

// The trend window as the main window sees it. A main window given none offers no "Trend" command and no
// trend entries in a row's menu.
class Trend_view {
public:
    virtual ~Trend_view() = default;
    // Shows the window, out of the task bar when minimised, and brings it to the front.
    virtual void show_trend() = 0;
    // Keeps where the user put the window in the settings now, as its close and its end do.
    virtual void remember_place() = 0;
    // The user changed the store's choice of signals: curves follow, and the settings keep the choice.
    virtual void chosen_changed() = 0;
    // The store's choice changed without the user (a demonstration): curves follow, the settings stay.
    virtual void show_chosen() = 0;
    // Curve names in German or Czech.
    virtual void set_language(bool german) = 0;
    // The port the link uses, named in a saved image.
    virtual void set_port_source(std::function<std::string()> port) = 0;
    // Places and sizes the window, given the least size of its client area, when it is first shown with no
    // usable place in the settings.
    using Placer = std::function<void(QWidget& window, QSize least)>;
    virtual void set_placer(Placer placer) = 0;
    virtual QWidget* widget() = 0;
};

// The trend window over the store. The store's choice is read from the settings here.
std::unique_ptr<Trend_view> make_trend_view(Trend_store& store, Tini_file& settings, Message_box& box);

} // namespace ovex
