// A build without Qt Charts: no trend window.
#include "app/Trend_view.h"

namespace ovex {

std::unique_ptr<Trend_view> make_trend_view(Trend_store&, Tini_file&, Message_box&) {
    return nullptr;
}

} // namespace ovex
