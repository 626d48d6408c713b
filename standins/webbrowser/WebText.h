// Text of the web control's pages: bodies in the charset their answer or their own meta tag
// names (UTF-8 when valid and nothing else is said, else GBK) become UTF-8 for the renderer,
// and the renderer's UTF-8 becomes the platform's text (GBK) for drawing.
#pragma once

#include <string>

namespace webbrowser {

std::string pageTextAsUtf8(const std::string& body, const std::string& contentType);
// Characters GBK cannot hold become '?'.
std::string gbkOfUtf8(const std::string& utf8);
// UTF-8 <-> wide text, for the control's BSTRs.
std::wstring wideOfUtf8(const std::string& utf8);
std::string utf8OfWide(const std::wstring& wide);

}  // namespace webbrowser
