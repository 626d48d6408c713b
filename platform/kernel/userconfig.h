// The per-user folder of the registry database and the data protection key.
#pragma once

#include <string>

namespace pf {

// $TQ_CONFIG_DIR, else $XDG_CONFIG_HOME/juchuan, else ~/.config/juchuan; created with mode
// 0700 when missing. Empty when no folder can be named or made (errno tells why).
std::string userConfigFolder();

}  // namespace pf
