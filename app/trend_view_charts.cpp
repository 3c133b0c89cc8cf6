/*
 * Supplies the Qt Charts window as the Trend_view, owned by the caller.
 */
#include "app/Trend_view.h"
#include "app/Trend_win.h"

namespace ovex {

std::unique_ptr<Trend_view> make_trend_view(Trend_store& store, Tini_file& settings, Message_box& box) {
    return std::make_unique<Trend_win>(store, settings, box);
}

} // namespace ovex
