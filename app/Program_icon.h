#pragma once

namespace ovex {

// The program's own icon (app/icons, drawn by scripts/make_icon.py) as the icon of every window.
void set_program_icon();

} // namespace ovex
