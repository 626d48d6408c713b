/*
 * Shows one HTML page with litehtml: it keeps the page's text, builds a document from it, and
 * draws and measures with GDI when the document calls back. While a document is built it names
 * style sheets and pictures, which are asked of the host once each and come back through
 * resourceArrived(). A sheet makes the page build again from the kept text, while a picture only
 * causes a new layout. Mouse calls go to the document, and the host is told when the view needs
 * drawing. Positions given to the document are page positions, so the scroll offset is added to
 * them.
 */
#include "PageView.h"

#include "MasterStyle.h"
#include "WebAddress.h"
#include "WebText.h"

#include "pf/picture_codecs.h"

#include <algorithm>
#include <cstring>

namespace webbrowser {
namespace {

// The most style sheets and pictures one page may ask for; what it names beyond them is not
// fetched.
constexpr size_t kMaxResources = 256;

// Alpha is dropped, so callers test it first and anything not fully transparent is painted solid.
COLORREF colorOf(const litehtml::web_color& c) { return RGB(c.red, c.green, c.blue); }

// The first family a CSS font list names, without quotes; generic families take the system's
// Chinese face, which holds Latin letters too.
std::string faceOf(const char* list) {
  std::string first = list ? list : "";
  // For "'Arial', serif" this keeps 'Arial' with its quotes, and the steps below strip quotes and
  // spaces to leave Arial.
  first = first.substr(0, first.find(','));
  std::erase_if(first, [](char c) { return c == '"' || c == '\''; });
  while (!first.empty() && first.front() == ' ') first.erase(0, 1);
  while (!first.empty() && first.back() == ' ') first.pop_back();
  static const char* const kGeneric[] = {"serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"};
  for (const char* g : kGeneric)
    if (strcasecmp(first.c_str(), g) == 0) first.clear();
  // GDI face names hold 31 bytes and a terminator, so a longer name is cut. A null, empty or
  // generic name ends up as the Chinese face.
  return first.empty() ? "宋体" : gbkOfUtf8(first).substr(0, LF_FACESIZE - 1);
}

void fillRect(HDC hdc, int x, int y, int width, int height, COLORREF color) {
  // Empty or negative sizes paint nothing. FillRect leaves out the right and bottom edges, so
  // exactly width by height pixels are filled.
  if (width <= 0 || height <= 0) return;
  HBRUSH brush = CreateSolidBrush(color);
  const RECT r{x, y, x + width, y + height};
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

PageView::PageView(PageHost& host) : host_(host) {
  context_.load_master_stylesheet(kMasterStyle);
  // Fonts are measured during layout, when there is no drawing target, so a memory device context
  // is kept for it.
  measureDc_ = CreateCompatibleDC(nullptr);
}

PageView::~PageView() {
  // The document goes before the measuring context because its end calls back into this object to
  // delete its fonts.
  clear();
  DeleteDC(measureDc_);
}

// The document is dropped first, while everything its callbacks may use still exists. Emptying the
// pending set makes answers meant for the old page count as unknown when they arrive. The view
// size is kept for the next page.
void PageView::clear() {
  document_.reset();
  for (auto& [url, p] : pictures_) DeleteObject(p.bitmap);
  pictures_.clear();
  styleSheets_.clear();
  pending_.clear();
  requested_ = 0;
  html_.clear();
  title_.clear();
  url_.clear();
  baseUrl_.clear();
  cursor_.clear();
}

void PageView::load(const std::string& url, const std::string& html) {
  // The arguments must not refer to this object's own url_ or html_, which are emptied here before
  // they are copied.
  clear();
  url_ = url;
  baseUrl_ = url;
  html_ = html;
  build();
}

void PageView::build() {
  // The base starts from the page's address again, because the document reports its base tag anew
  // each time it is built. Sheets and pictures that have already arrived stay stored and are found
  // by the callbacks.
  baseUrl_ = url_;
  document_ = litehtml::document::createFromUTF8(html_.c_str(), this, &context_);
  relayout();
}

void PageView::relayout() {
  // Before the first resize the width is 0 and there is nothing to lay out for; resize() makes up
  // for it later.
  if (document_ && width_ > 0) document_->render(width_);
}

void PageView::resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // A new size can change which media queries hold, and then the page is built again with the
  // rules that now apply.
  if (document_ && document_->media_changed()) build();
  relayout();
}

int PageView::contentHeight() const { return document_ ? document_->height() : 0; }

void PageView::draw(HDC hdc, const RECT& clip, int scrollY) {
  // The white ground is painted even without a page, and it shows wherever the page has no
  // background of its own.
  fillRect(hdc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, RGB(255, 255, 255));
  if (!document_) return;
  const int saved = SaveDC(hdc);
  SetBkMode(hdc, TRANSPARENT);
  const litehtml::position area(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  // set_clip() and del_clip() work only while this is set, so clip calls made outside drawing have
  // no effect.
  drawDc_ = hdc;
  // The page is shifted up by the scroll offset: with an offset of 100, page row 250 appears at
  // view row 150. The area stays in view coordinates.
  document_->draw(reinterpret_cast<litehtml::uint_ptr>(hdc), 0, -scrollY, &area);
  drawDc_ = nullptr;
  // Restoring the saved state below also undoes clips still open, so their saved levels are no
  // longer valid and are forgotten.
  savedClips_.clear();
  RestoreDC(hdc, saved);
}

void PageView::mouseMove(int x, int y, int scrollY) {
  litehtml::position::vector boxes;
  // The document gets both the page position and the view position, and returns true when
  // something such as a hover style changed its look.
  if (document_ && document_->on_mouse_over(x, y + scrollY, x, y, boxes)) host_.pageChanged();
}

void PageView::mouseDown(int x, int y, int scrollY) {
  litehtml::position::vector boxes;
  if (document_ && document_->on_lbutton_down(x, y + scrollY, x, y, boxes)) host_.pageChanged();
}

void PageView::mouseUp(int x, int y, int scrollY) {
  litehtml::position::vector boxes;
  // A click may follow a link, which loads another page: nothing of this one is touched after.
  if (document_) document_->on_lbutton_up(x, y + scrollY, x, y, boxes);
}

void PageView::mouseLeave() {
  litehtml::position::vector boxes;
  if (document_ && document_->on_mouse_leave(boxes)) host_.pageChanged();
}

std::string PageView::absolute(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const {
  // An address inside a style sheet is relative to that sheet, so the given base is first resolved
  // against the page's base. If that yields nothing, the page's base is used.
  const std::string base = baseurl && *baseurl ? resolveAddress(baseUrl_, baseurl) : baseUrl_;
  return resolveAddress(base.empty() ? baseUrl_ : base, src ? src : "");
}

void PageView::request(const std::string& url, FetchKind kind) {
  // Something already on its way is not asked for again. The count covers the whole page across
  // rebuilds and goes back to 0 only in clear().
  if (url.empty() || pending_.count({url, kind}) || requested_ >= kMaxResources) return;
  ++requested_;
  // Marked before the host is asked, because resourceArrived() accepts only what it finds in this
  // set.
  pending_.insert({url, kind});
  host_.requestResource(url, kind);
}

void PageView::resourceArrived(const std::string& url, FetchKind kind, bool ok, const std::string& body) {
  // An answer for a page that has been left, or a second answer for the same address, is dropped
  // here.
  if (!pending_.erase({url, kind})) return;
  if (kind == FetchKind::StyleSheet) {
    // A failed sheet is stored as empty text. import_css() then finds an entry and does not
    // request it again at each build.
    styleSheets_[url] = ok ? pageTextAsUtf8(body, "") : std::string();
    build();  // the sheet is read where the page names it
  } else {
    // An entry is made even if loading or decoding fails, which keeps load_image() from asking
    // again.
    Picture p;
    if (ok) {
      pf::gdi::DecodedInfo info;
      HBITMAP decoded = pf::gdi::decodePicture(reinterpret_cast<const BYTE*>(body.data()), body.size(), &info, nullptr);
      std::vector<uint32_t> pixels;
      // AlphaBlend expects colours already multiplied by their alpha, so the decoded pixels are
      // read out straight and put into a new bitmap of that form. That bitmap is the one kept,
      // until clear() deletes it.
      if (decoded && pf::gdi::straightPixels(decoded, info, pixels, p.width, p.height))
        p.bitmap = pf::gdi::premultipliedBitmap(pixels, p.width, p.height);
      DeleteObject(decoded);
    }
    pictures_[url] = p;
    // The layout used size 0 for this picture until now, so text around it may have to move.
    relayout();
  }
  host_.pageChanged();
}

const PageView::Picture* PageView::picture(const std::string& url) const {
  auto it = pictures_.find(url);
  // A picture that failed is treated like one that has not come, so callers need a single null
  // check.
  return it == pictures_.end() || !it->second.bitmap ? nullptr : &it->second;
}

void PageView::drawPicture(HDC hdc, const Picture& p, int x, int y, int width, int height) {
  HDC source = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(source, p.bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The whole picture is stretched to the given size, with its own alpha deciding what shows
  // through.
  AlphaBlend(hdc, x, y, width, height, source, 0, 0, p.width, p.height, blend);
  // A bitmap must be taken out of its device context before the context is deleted.
  SelectObject(source, old);
  DeleteDC(source);
}

litehtml::uint_ptr PageView::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                         litehtml::font_style italic, unsigned int decoration,
                                         litehtml::font_metrics* fm) {
  const std::string face = faceOf(faceName);
  // A negative height asks for the size of the characters themselves, which is what a CSS font
  // size means, instead of the height of the line cell.
  HFONT font = CreateFontA(-size, 0, 0, 0, weight, italic == litehtml::fontStyleItalic,
                           (decoration & litehtml::font_decoration_underline) != 0,
                           (decoration & litehtml::font_decoration_linethrough) != 0, GB2312_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
  // The other font methods treat 0 as no font and then measure or draw nothing.
  if (!font) return 0;
  if (fm) {
    HGDIOBJ old = SelectObject(measureDc_, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(measureDc_, &tm);
    SIZE x{};
    GetTextExtentPoint32A(measureDc_, "x", 1, &x);
    SelectObject(measureDc_, old);
    fm->ascent = tm.tmAscent;
    fm->descent = tm.tmDescent;
    fm->height = tm.tmHeight;
    // Half the ascent stands for the height of a small x, so an ascent of 14 gives 7, and never
    // less than 1.
    fm->x_height = std::max<int>(1, tm.tmAscent / 2);
    // Spaces are drawn only for underlined or struck-out text, where the line has to run on
    // between words.
    fm->draw_spaces = (decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough)) != 0;
  }
  // The handle is a pointer to a heap object. The document holds it until it passes it to
  // delete_font(), which frees both the GDI font and the object.
  return reinterpret_cast<litehtml::uint_ptr>(new Font{font});
}

void PageView::delete_font(litehtml::uint_ptr font) {
  auto* f = reinterpret_cast<Font*>(font);
  if (!f) return;
  DeleteObject(f->font);
  delete f;
}

int PageView::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) {
  auto* f = reinterpret_cast<Font*>(font);
  if (!f || !text) return 0;
  // The text is converted exactly as in draw_text(), so the measured width matches what is drawn.
  // The length counts GBK bytes, not characters: a Chinese character is two.
  const std::string gbk = gbkOfUtf8(text);
  HGDIOBJ old = SelectObject(measureDc_, f->font);
  SIZE size{};
  GetTextExtentPoint32A(measureDc_, gbk.c_str(), static_cast<int>(gbk.size()), &size);
  SelectObject(measureDc_, old);
  return size.cx;
}

void PageView::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                         litehtml::web_color color, const litehtml::position& pos) {
  auto* f = reinterpret_cast<Font*>(font);
  if (!f || !text || color.alpha == 0) return;
  HDC dc = reinterpret_cast<HDC>(hdc);
  const std::string gbk = gbkOfUtf8(text);
  HGDIOBJ old = SelectObject(dc, f->font);
  SetTextColor(dc, colorOf(color));
  TextOutA(dc, pos.x, pos.y, gbk.c_str(), static_cast<int>(gbk.size()));
  SelectObject(dc, old);
}

// A generic name, which faceOf() turns into the system's Chinese face.
const litehtml::tchar_t* PageView::get_default_font_name() const { return "sans-serif"; }

void PageView::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  // A marker with a picture never falls back to a drawn shape, so until the picture arrives the
  // item has no marker.
  if (!marker.image.empty()) {
    if (const Picture* p = picture(absolute(marker.image.c_str(), marker.baseurl)))
      drawPicture(dc, *p, marker.pos.x, marker.pos.y, marker.pos.width, marker.pos.height);
    return;
  }
  const COLORREF color = colorOf(marker.color);
  const litehtml::position& r = marker.pos;
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      return;
    case litehtml::list_style_type_circle:
    case litehtml::list_style_type_disc: {
      // A disc is filled, while a circle uses the stock empty brush and shows only its outline.
      // Just the brush created here is deleted at the end.
      HBRUSH brush = marker.marker_type == litehtml::list_style_type_disc ? CreateSolidBrush(color) : nullptr;
      HPEN pen = CreatePen(PS_SOLID, 1, color);
      HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
      HGDIOBJ oldPen = SelectObject(dc, pen);
      Ellipse(dc, r.x, r.y, r.right(), r.bottom());
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      if (brush) DeleteObject(brush);
      return;
    }
    case litehtml::list_style_type_square:
      fillRect(dc, r.x, r.y, r.width, r.height, color);
      return;
    // Every type not handled above lands here, so letters and Roman numerals also appear as plain
    // numbers, such as "3.".
    default: {  // numbered lists show their number
      auto* f = reinterpret_cast<Font*>(marker.font);
      if (!f) return;
      const std::string number = std::to_string(marker.index) + ".";
      HGDIOBJ old = SelectObject(dc, f->font);
      SIZE size{};
      GetTextExtentPoint32A(dc, number.c_str(), static_cast<int>(number.size()), &size);
      SetTextColor(dc, color);
      // Placed by its right and bottom edges, so the dots of 9. and 10. stand under each other.
      TextOutA(dc, r.right() - size.cx, r.bottom() - size.cy, number.c_str(), static_cast<int>(number.size()));
      SelectObject(dc, old);
      return;
    }
  }
}

void PageView::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
  const std::string url = absolute(src, baseurl);
  // Called again at each build, so pictures already stored, including failed ones, are left out
  // here and those on their way are left out by request().
  if (!url.empty() && !pictures_.count(url)) request(url, FetchKind::Image);
}

void PageView::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
  const Picture* p = picture(absolute(src, baseurl));
  // Size 0 holds the place until the picture arrives and the page is laid out again.
  sz.width = p ? p->width : 0;
  sz.height = p ? p->height : 0;
}

void PageView::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  // The root element's background is the canvas's: it fills the whole view, as far as the page
  // reaches and below.
  litehtml::position box = bg.clip_box;
  if (bg.is_root) box = litehtml::position(0, std::min(box.y, 0), std::max(width_, box.right()),
                                           std::max(box.bottom(), height_));
  // The colour goes on before the picture, so it shows through clear pixels and in place of a
  // picture that has not arrived.
  if (bg.color.alpha > 0) fillRect(dc, box.x, box.y, box.width, box.height, colorOf(bg.color));
  if (bg.image.empty()) return;
  const Picture* p = picture(absolute(bg.image.c_str(), bg.baseurl.c_str()));
  // A size of 0 would keep the tile loops below from ever moving on.
  if (!p || bg.image_size.width <= 0 || bg.image_size.height <= 0) return;
  const int w = bg.image_size.width, h = bg.image_size.height;
  const bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
  const bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
  int startX = bg.position_x, startY = bg.position_y;
  // Goes back by whole tiles until the first one starts at or before the left edge. With tiles 10
  // wide, a position of 25 and an edge at 0, the start goes to 15, 5 and then -5.
  if (repeatX)
    while (startX > box.x) startX -= w;
  if (repeatY)
    while (startY > box.y) startY -= h;
  const int saved = SaveDC(dc);
  // The first and last tiles may stick out of the box, and this cuts them off.
  IntersectClipRect(dc, box.x, box.y, box.right(), box.bottom());
  for (int y = startY; y < box.bottom(); y += h) {
    for (int x = startX; x < box.right(); x += w) {
      drawPicture(dc, *p, x, y, w, h);
      // Without repetition along an axis, one tile is drawn at the given position and the loop
      // ends.
      if (!repeatX) break;
    }
    if (!repeatY) break;
  }
  RestoreDC(dc, saved);
}

void PageView::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos, bool) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  // Any visible style is drawn as a solid bar, so dashed or double borders look solid.
  auto visible = [](const litehtml::border& side) {
    return side.width > 0 && side.style != litehtml::border_style_none && side.style != litehtml::border_style_hidden &&
           side.color.alpha > 0;
  };
  if (visible(b.top)) fillRect(dc, pos.x, pos.y, pos.width, b.top.width, colorOf(b.top.color));
  if (visible(b.bottom))
    fillRect(dc, pos.x, pos.bottom() - b.bottom.width, pos.width, b.bottom.width, colorOf(b.bottom.color));
  // The left and right bars run the full height and come after the top and bottom ones, so the
  // corners take their colours.
  if (visible(b.left)) fillRect(dc, pos.x, pos.y, b.left.width, pos.height, colorOf(b.left.color));
  if (visible(b.right))
    fillRect(dc, pos.right() - b.right.width, pos.y, b.right.width, pos.height, colorOf(b.right.color));
}

void PageView::set_caption(const litehtml::tchar_t* caption) { title_ = caption ? caption : ""; }

void PageView::set_base_url(const litehtml::tchar_t* base_url) {
  // A relative base is resolved against the page's own address. One that cannot be resolved leaves
  // the base that build() set.
  const std::string base = resolveAddress(url_, base_url ? base_url : "");
  if (!base.empty()) baseUrl_ = base;
}

// Addresses of other schemes are followed as they stand, so the navigation can refuse them.
void PageView::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
  const std::string raw = url ? url : "";
  // A colon marks another scheme only if it comes before any '/', '?' or '#'. In "mailto:name" it
  // does, so the address stays as it is; in "list?time=10:30" it does not, so the address is
  // resolved against the base.
  const size_t colon = raw.find(':');
  const bool otherScheme = colon != std::string::npos && colon > 0 && raw.find_first_of("/?#") > colon &&
                           !isWebAddress(raw) && strncasecmp(raw.c_str(), "http", 4) != 0;
  const std::string target = otherScheme ? raw : resolveAddress(baseUrl_, raw);
  // A target that cannot be resolved is passed on raw. This is the last step because the host may
  // load another page at once.
  host_.followLink(target.empty() ? raw : target);
}

void PageView::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  // Capitalizing reads the first byte, so empty text has to leave before that.
  if (text.empty()) return;
  if (tt == litehtml::text_transform_uppercase)
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  else if (tt == litehtml::text_transform_lowercase)
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  else if (tt == litehtml::text_transform_capitalize)
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// On the first build a sheet is missing: it is requested, and the text is left as it was, so the
// page appears without it. Its arrival builds the page again, and then the text is found here.
void PageView::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
  const std::string address = absolute(url.c_str(), baseurl.c_str());
  if (address.empty()) return;
  auto it = styleSheets_.find(address);
  if (it == styleSheets_.end()) {
    request(address, FetchKind::StyleSheet);
    return;
  }
  text = it->second;
  // Addresses inside the sheet are relative to the sheet itself, so its own address becomes their
  // base.
  baseurl = address;
}

// Clips come only while draw() runs; an axis that is not valid is not clipped.
void PageView::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool validX, bool validY) {
  if (!drawDc_) return;
  // The state is saved before each clip, so nested clips narrow one another and del_clip() can
  // return to the one outside.
  savedClips_.push_back(SaveDC(drawDc_));
  // Far beyond any view, yet small enough that the distance from -kFar to kFar, 2 to the power of
  // 29, still fits an int.
  constexpr int kFar = 1 << 28;
  IntersectClipRect(drawDc_, validX ? pos.x : -kFar, validY ? pos.y : -kFar, validX ? pos.right() : kFar,
                    validY ? pos.bottom() : kFar);
}

void PageView::del_clip() {
  if (!drawDc_ || savedClips_.empty()) return;
  // Goes back to the level saved by the latest set_clip(), which makes clips end in the reverse
  // order of their start.
  RestoreDC(drawDc_, savedClips_.back());
  savedClips_.pop_back();
}

void PageView::get_client_rect(litehtml::position& client) const { client = litehtml::position(0, 0, width_, height_); }

std::shared_ptr<litehtml::element> PageView::create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                           const std::shared_ptr<litehtml::document>&) {
  // Null tells litehtml to create its own kind of element for the tag.
  return nullptr;
}

void PageView::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  // The view's size and not the screen's, so media queries on width follow each resize().
  media.width = width_;
  media.height = height_;
  media.device_width = GetSystemMetrics(SM_CXSCREEN);
  media.device_height = GetSystemMetrics(SM_CYSCREEN);
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 96;
}

void PageView::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "zh";
  culture = "zh-CN";
}

}  // namespace webbrowser
