// The page view lays out and draws HTML and CSS with the platform's fonts and pictures.
#include "PageView.h"
#include "WebText.h"
#include "canvas.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using webbrowser::FetchKind;

// Keeps what the page asks of its host, in order, and answers nothing. A resource therefore stays
// outstanding until the test itself passes it to resourceArrived.
struct RecordingHost : webbrowser::PageHost {
  std::vector<std::pair<std::string, FetchKind>> requests;
  std::vector<std::string> links;
  int changes = 0;
  void requestResource(const std::string& url, FetchKind kind) override { requests.emplace_back(url, kind); }
  void followLink(const std::string& url) override { links.push_back(url); }
  void pageChanged() override { ++changes; }
};

// The right and bottom edges of r are exclusive, so RECT{0, 0, 120, 80} covers a 120 by 80 canvas
// exactly. The top byte of each pixel is masked off before comparing.
int count(const tq::Canvas& c, uint32_t rgb, RECT r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += (c.at(x, y) & 0xFFFFFF) == rgb;
  return n;
}
uint32_t rgbAt(const tq::Canvas& c, int x, int y) { return c.at(x, y) & 0xFFFFFF; }

// The page takes the canvas's size before it is drawn, so its layout follows the canvas width.
// scrollY is the page row that lands on the canvas's top row.
void draw(webbrowser::PageView& page, tq::Canvas& s, int scrollY = 0) {
  page.resize(s.width, s.height);
  page.draw(s.dc, RECT{0, 0, s.width, s.height}, scrollY);
}

TEST(PageView, DrawsBoxesTextAndBorders) {
  RecordingHost host;
  webbrowser::PageView page(host);
  page.load("http://127.0.0.1/",
            "<html><head><title>Hello</title><style>.box{width:40px;height:20px;background:#ff0000}"
            "#framed{border:2px solid #0000ff;width:30px;height:10px}</style></head>"
            "<body style='margin:0'><div class=box></div><div id=framed></div><p style='margin:0;color:#00ff00'>"
            "Text 文字</p></body></html>");
  tq::Canvas s(120, 80);
  draw(page, s);
  EXPECT_EQ(page.title(), "Hello");
  EXPECT_EQ(rgbAt(s, 0, 0), 0xFF0000u);
  EXPECT_EQ(rgbAt(s, 39, 19), 0xFF0000u);
  EXPECT_EQ(rgbAt(s, 40, 0), 0xFFFFFFu);
  // An exact count proves the box is neither larger than 40 by 20 nor painted a second time
  // elsewhere.
  EXPECT_EQ(count(s, 0xFF0000, RECT{0, 0, 120, 80}), 40 * 20);
  EXPECT_EQ(rgbAt(s, 0, 20), 0x0000FFu);   // the border's top left
  EXPECT_EQ(rgbAt(s, 33, 33), 0x0000FFu);  // its bottom right (30 + 2 + 2 by 10 + 2 + 2)
  EXPECT_EQ(rgbAt(s, 5, 25), 0xFFFFFFu);   // inside the border
  // The text's pixels lie below the boxes, in its colour.
  EXPECT_GT(count(s, 0x00FF00, RECT{0, 34, 120, 80}), 20);
  // The boxes end at row 34: 20 for the red one, then 10 + 2 + 2 for the framed one.
  EXPECT_EQ(count(s, 0x00FF00, RECT{0, 0, 120, 34}), 0);
  EXPECT_TRUE(page.complete());
  // The style is inline and there are no pictures, so the page is complete without asking the host
  // for anything.
  EXPECT_TRUE(host.requests.empty());
}

TEST(PageView, AskedForStyleSheetsAndImagesAndUsesThemWhenTheyArrive) {
  RecordingHost host;
  webbrowser::PageView page(host);
  page.load("http://127.0.0.1:8080/dir/page.html",
            "<html><head><link rel=stylesheet href='style.css'></head><body style='margin:0'>"
            "<div id=a></div><img src='/pic.bmp'></body></html>");
  // Both requests are made during load, before any drawing.
  ASSERT_EQ(host.requests.size(), 2u);
  // A plain relative address is resolved against the page's directory, /dir/, while the leading
  // slash of /pic.bmp below drops that directory and keeps only host and port.
  EXPECT_EQ(host.requests[0], std::make_pair(std::string("http://127.0.0.1:8080/dir/style.css"), FetchKind::StyleSheet));
  EXPECT_EQ(host.requests[1], std::make_pair(std::string("http://127.0.0.1:8080/pic.bmp"), FetchKind::Image));
  EXPECT_FALSE(page.complete());
  page.resourceArrived("http://127.0.0.1:8080/dir/style.css", FetchKind::StyleSheet, true,
                       "#a { width: 10px; height: 10px; background: #00ff00 }");
  EXPECT_EQ(host.requests.size(), 2u);  // the image is not asked for again
  const std::string bmp = webtest::solidBmp(2, 2, 0, 0, 255);
  page.resourceArrived("http://127.0.0.1:8080/pic.bmp", FetchKind::Image, true, bmp);
  EXPECT_TRUE(page.complete());
  tq::Canvas s(60, 40);
  draw(page, s);
  EXPECT_EQ(rgbAt(s, 0, 0), 0x00FF00u);
  // The picture stands below the 10 pixel high div, and its 2 by 2 pixels at natural size give 4
  // blue ones.
  EXPECT_EQ(count(s, 0x0000FF, RECT{0, 10, 60, 40}), 4);
}

TEST(PageView, ClickOnALinkFollowsItsAddress) {
  RecordingHost host;
  webbrowser::PageView page(host);
  page.load("http://127.0.0.1/a/b.html",
            "<body style='margin:0'><a href='../next.html' style='display:block;width:50px;height:20px'>go</a></body>");
  tq::Canvas s(100, 50);
  // Gives the view its size before the mouse positions below are tested against the layout.
  draw(page, s);
  // The link's block is 50 by 20 pixels, so (80, 40) lies outside it and (10, 10) inside.
  page.mouseMove(80, 40, 0);
  EXPECT_FALSE(page.overLink());
  page.mouseMove(10, 10, 0);
  EXPECT_TRUE(page.overLink());
  page.mouseDown(10, 10, 0);
  page.mouseUp(10, 10, 0);
  // A press and release at one point count as a single click. The ".." climbs out of /a/, so the
  // address loses that directory.
  ASSERT_EQ(host.links.size(), 1u);
  EXPECT_EQ(host.links[0], "http://127.0.0.1/next.html");
}

TEST(PageView, ScrollingMovesThePageUp) {
  RecordingHost host;
  webbrowser::PageView page(host);
  page.load("http://127.0.0.1/", "<body style='margin:0'><div style='height:100px'></div>"
                                 "<div style='height:10px;background:#ff0000'></div></body>");
  tq::Canvas s(50, 50);
  draw(page, s, 80);
  // The height is that of the whole page, 100 + 10, and depends neither on the 50 pixel view nor
  // on the scroll position.
  EXPECT_EQ(page.contentHeight(), 110);
  // The red strip starts at page row 100, which scrolling by 80 puts on canvas row 20.
  EXPECT_EQ(rgbAt(s, 0, 20), 0xFF0000u);
  EXPECT_EQ(rgbAt(s, 0, 19), 0xFFFFFFu);
}

TEST(PageView, TheBodysBackgroundFillsTheWholeView) {
  RecordingHost host;
  webbrowser::PageView page(host);
  page.load("http://127.0.0.1/", "<body style='background:#00ff00'><p>short</p></body>");
  tq::Canvas s(60, 200);
  draw(page, s);
  EXPECT_EQ(rgbAt(s, 0, 0), 0x00FF00u);
  // The far corner lies well below the short paragraph, so the colour must come from filling the
  // view and not from the body's own box.
  EXPECT_EQ(rgbAt(s, 59, 199), 0x00FF00u);
  // Without a background of the page's own the view is white.
  page.load("http://127.0.0.1/", "<body><p>short</p></body>");
  // The canvas still holds the green of the first drawing, so white here also shows that draw
  // repaints the background of the new page.
  draw(page, s);
  EXPECT_EQ(rgbAt(s, 59, 199), 0xFFFFFFu);
}

TEST(WebText, CharsetsOfPages) {
  const std::string gbk = "\xC4\xE3\xBA\xC3";  // 你好 in GBK
  // The charset named in the content type decides the decoding; gb2312 is read with the same
  // result as GBK.
  EXPECT_EQ(webbrowser::pageTextAsUtf8(gbk, "text/html; charset=gb2312"), "\xE4\xBD\xA0\xE5\xA5\xBD");
  // With no charset in the content type the page's own meta tag is used. The tag stays in the
  // text, unchanged by the conversion.
  EXPECT_EQ(webbrowser::pageTextAsUtf8("<meta charset=\"GBK\">" + gbk, "text/html"),
            "<meta charset=\"GBK\">\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_EQ(webbrowser::pageTextAsUtf8(gbk, ""), "\xE4\xBD\xA0\xE5\xA5\xBD");  // not UTF-8
  // Bytes that already form valid UTF-8 pass through as they are when nothing names a charset.
  EXPECT_EQ(webbrowser::pageTextAsUtf8("\xE4\xBD\xA0", "text/html"), "\xE4\xBD\xA0");
  EXPECT_EQ(webbrowser::gbkOfUtf8("\xE4\xBD\xA0\xE5\xA5\xBD"), gbk);
}

}  // namespace
