#pragma once

#include <QThreadPool>

namespace ovex {

// Qt's raster engine splits a tall fill over the global thread pool and wakes its threads for it, many times
// a second for the few small widgets that change here. The main thread alone paints them for less than those
// wake-ups cost, the trend window's largest redraws included; nothing else of ours uses the pool.
inline void paint_on_the_main_thread() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace ovex
