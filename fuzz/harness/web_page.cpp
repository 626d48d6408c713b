// Web pages and their style sheets as the web control receives them from any server: the body
// read in its charset, laid out and drawn at two widths, with the mouse over it and a click;
// the style sheets and pictures it names arrive as more of the same bytes.
#include "PageView.h"
#include "WebText.h"

#include "canvas.h"
#include "fuzz_support.h"

#include <string>

namespace {

struct Host : webbrowser::PageHost {
  std::vector<std::pair<std::string, webbrowser::FetchKind>> asked;
  void requestResource(const std::string& url, webbrowser::FetchKind kind) override {
    if (asked.size() < 16) asked.emplace_back(url, kind);
  }
  void followLink(const std::string&) override {}
  void pageChanged() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The first half is the page, the rest what every style sheet and picture it asks for answers.
  const size_t half = (size + 1) / 2;
  const std::string page = bytes.substr(0, half), resource = bytes.substr(half);
  Host host;
  webbrowser::PageView view(host);
  view.load("http://127.0.0.1/dir/page.html", webbrowser::pageTextAsUtf8(page, "text/html"));
  for (size_t i = 0; i < host.asked.size(); ++i)
    view.resourceArrived(host.asked[i].first, host.asked[i].second, true, resource);
  tq::Canvas canvas(120, 90, 0);
  for (int width : {120, 37}) {
    view.resize(width, 90);
    view.draw(canvas.dc, RECT{0, 0, width, 90}, view.contentHeight() / 3);
    view.mouseMove(10, 10, 0);
    view.mouseDown(10, 10, 0);
    view.mouseUp(10, 10, 0);
    view.mouseLeave();
  }
  return 0;
}
