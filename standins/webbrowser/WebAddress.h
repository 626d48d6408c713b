// Addresses of the web control: only http and https with a host are web addresses, and the
// addresses a page names are read against the page's own.
#pragma once

#include <string>

namespace webbrowser {

bool isWebAddress(const std::string& url);
// `relative` read against `base` (an absolute address); empty when it cannot be read.
std::string resolveAddress(const std::string& base, const std::string& relative);

}  // namespace webbrowser
