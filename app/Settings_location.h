#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace ovex {

// The settings file's name in the user's configuration folder.
inline constexpr const char* user_settings_name = "ovex-terminal.INI";

// The user's configuration folder, where Qt keeps configuration too: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config (Windows: %LOCALAPPDATA%). Empty when the environment names none.
std::string user_config_folder();

// Whether a new file can be made in folder, found by making one and removing it again (permission bits do
// not tell: the owner, ACLs, a read-only mount).
bool folder_writable(const std::filesystem::path& folder);

// The settings file of the program at program. A file beside the program is always used; without one, the
// file is made beside the program when its folder can be written (portable use), else it is
// user_settings_name in config_folder, which is made when missing. An installed program under /usr keeps
// its settings per user so.
std::string
settings_location(const std::string& program, const std::string& config_folder,
                  const std::function<bool(const std::filesystem::path&)>& writable = folder_writable);

} // namespace ovex
