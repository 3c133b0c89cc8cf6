#include "app/Global_objects.h"

#include "serial/Watcher_end.h"

#include <cstdlib>

namespace ovex {

Port_watcher_end::~Port_watcher_end() {
    end_watcher_or_exit(port_.watcher(), "OVEX terminal", EXIT_FAILURE);
}

// The settings store lives in the service object, built after the link; the link gets it once it exists.
Global_objects::Global_objects()
    : link(link_port, trace, counter), flash(box), service(link, flash, transfer) {
    bind();
}

Global_objects::Global_objects(std::filesystem::path settings_path)
    : link(link_port, trace, counter), flash(box), service(link, flash, transfer, std::move(settings_path)) {
    bind();
}

Global_objects::Global_objects(Settings_place settings)
    : link(link_port, trace, counter), flash(box), service(link, flash, transfer, std::move(settings)) {
    bind();
}

void Global_objects::bind() {
    link.bind_settings(service.ini);
    transfer.bind(&flash_transfer);
    flash_transfer.set_text_pane(&notes);
}

} // namespace ovex
