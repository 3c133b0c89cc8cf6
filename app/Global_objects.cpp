#include "app/Global_objects.h"

namespace ovex {

// The link only keeps a reference to the settings store, built just after it; it first reads the settings on
// the first tick, long after every global object exists.
Global_objects::Global_objects()
    : link(link_port, service.ini, trace, counter), flash(box), service(link, flash, transfer) {}

Global_objects::Global_objects(std::string settings_path)
    : link(link_port, service.ini, trace, counter), flash(box),
      service(link, flash, transfer, std::move(settings_path)) {}

} // namespace ovex
