// One page of the web control: its HTML laid out and drawn by litehtml through the platform's
// GDI (fonts, text, fills, pictures decoded by the platform's decoders). The page asks its host
// for the style sheets and images it names; a style sheet that arrives builds the page again,
// an image lays it out again. Scripts never run.
#pragma once

#include "WebFetch.h"

#include <windows.h>

#include <litehtml/litehtml.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace webbrowser {

class PageHost {
 public:
  virtual void requestResource(const std::string& url, FetchKind kind) = 0;
  virtual void followLink(const std::string& url) = 0;
  virtual void pageChanged() = 0;  // draw again

 protected:
  ~PageHost() = default;
};

class PageView final : public litehtml::document_container {
 public:
  explicit PageView(PageHost& host);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // A new page at this address; `html` is UTF-8.
  void load(const std::string& url, const std::string& html);
  void clear();
  // A style sheet or image the page asked for (bodies of failed requests are empty).
  void resourceArrived(const std::string& url, FetchKind kind, bool ok, const std::string& body);
  // Every style sheet and image the page named has arrived or failed.
  bool complete() const { return pending_.empty(); }

  void resize(int width, int height);
  // Draws the page scrolled down by `scrollY`, over white, into the client area's pixels.
  void draw(HDC hdc, const RECT& clip, int scrollY);
  int contentHeight() const;

  // Mouse in client coordinates; a click on a link asks the host to follow it.
  void mouseMove(int x, int y, int scrollY);
  void mouseDown(int x, int y, int scrollY);
  void mouseUp(int x, int y, int scrollY);
  void mouseLeave();
  bool overLink() const { return cursor_ == "pointer"; }

  const std::string& url() const { return url_; }
  const std::string& title() const { return title_; }  // UTF-8

  // litehtml's container.
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override { return MulDiv(pt, 96, 72); }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override {}
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override { cursor_ = cursor ? cursor : ""; }
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct Picture {
    HBITMAP bitmap = nullptr;  // premultiplied 32-bit
    int width = 0;
    int height = 0;
  };
  struct Font {
    HFONT font = nullptr;
  };

  void build();
  void relayout();
  std::string absolute(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const;
  void request(const std::string& url, FetchKind kind);
  const Picture* picture(const std::string& url) const;
  void drawPicture(HDC hdc, const Picture& p, int x, int y, int width, int height);

  PageHost& host_;
  litehtml::context context_;
  std::shared_ptr<litehtml::document> document_;
  std::string url_;
  std::string baseUrl_;
  std::string html_;
  std::string title_;
  std::string cursor_;
  int width_ = 0;
  int height_ = 0;
  HDC drawDc_ = nullptr;  // while draw() runs
  HDC measureDc_ = nullptr;
  std::map<std::string, std::string> styleSheets_;  // arrived (empty when failed)
  std::map<std::string, Picture> pictures_;         // arrived (no bitmap when failed)
  std::set<std::pair<std::string, FetchKind>> pending_;
  size_t requested_ = 0;
  std::vector<int> savedClips_;
};

}  // namespace webbrowser
