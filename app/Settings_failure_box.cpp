#include "app/Settings_failure_box.h"

#include "signals/File_names.h"

namespace ovex {

std::string settings_failure_text(const Settings_write_failure& failure) {
    std::string text = "File write error occurred!\n\n" + utf8_text(failure.file);
    if (!failure.saved_to.empty())
        text +=
            "\n\nThe settings were saved in " + utf8_text(failure.saved_to) + ", which is used from now on.";
    return text;
}

void tell_settings_failures(Tini_file& store, Message_box& box) {
    store.on_write_failure([&box](const Settings_write_failure& failure) {
        box.show_with_detail(Message_kind::error, settings_failure_text(failure),
                             failure.reason ? failure.reason.message() : std::string());
    });
}

} // namespace ovex
