/*
 * Turns the settings store's read and write failures into the texts of error boxes. The two text
 * functions only build strings from the file's path and what went wrong. The last function shows a
 * read failure the store already holds and registers a handler for the write failures that come
 * later.
 */
#include "app/Settings_failure_box.h"

#include "signals/File_names.h"
#include "signals/System_error.h"

namespace ovex {

std::string settings_failure_text(const Settings_write_failure& failure) {
    std::string text = "File write error occurred!\n\n" + utf8_text(failure.file);
    // With saved_to empty the text ends after the path of the file that failed.
    if (!failure.saved_to.empty())
        text +=
            "\n\nThe settings were saved in " + utf8_text(failure.saved_to) + ", which is used from now on.";
    return text;
}

std::string settings_read_failure_text(const Settings_read_failure& failure) {
    std::string why;
    switch (failure.problem) {
    case Settings_read_problem::cannot_open:
        why = "It cannot be opened.";
        break;
    case Settings_read_problem::not_text:
        why = "It is not a text file the program reads: plain text, UTF-16 with its byte-order mark or UTF-8 "
              "with its signature.";
        break;
    case Settings_read_problem::damaged_encoding:
        why = "Its UTF-16 or UTF-8 text is damaged.";
        break;
    case Settings_read_problem::foreign_characters:
        why = "It holds characters that the system's code page, in which the program keeps its settings, "
              "does not have.";
        break;
    }
    return "The settings file cannot be read:\n\n" + utf8_text(failure.file) + "\n\n" + why +
           "\n\nThe program starts with its default settings and leaves the file as it is.";
}

void tell_settings_failures(Tini_file& store, Message_box& box) {
    if (const std::optional<Settings_read_failure>& failure = store.read_failure())
        box.show(Message_kind::error, settings_read_failure_text(*failure));
    // The handler keeps a reference to box and may run after this function has returned. A failure
    // without a reason code gets an empty detail.
    store.on_write_failure([&box](const Settings_write_failure& failure) {
        box.show_with_detail(Message_kind::error, settings_failure_text(failure),
                             failure.reason ? error_words(failure.reason) : std::string());
    });
}

} // namespace ovex
