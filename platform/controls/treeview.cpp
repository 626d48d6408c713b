// The "SysTreeView32" class: items with text, images, data and states (bold, expanded) under
// parents, inserted after a sibling, expanded and collapsed (TVN_ITEMEXPANDING answered TRUE
// keeps them), selected (TVN_SELCHANGING/TVN_SELCHANGED), the navigation calls, geometry,
// hit-testing, lines and buttons.
#include "internal.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace pf::controls {
namespace {

// Holds a tree of nodes and shows it as a flat list of rows, the nodes whose ancestors are all
// expanded. treeProc passes each message to treeMessage, then refits the scroll bars if the
// message may have changed the rows or the view. The handles given to callers are node addresses,
// so nodeOf checks them against the live set before use. Selecting and expanding ask the parent
// window first and report afterwards. The row list is rebuilt from the nodes whenever it is
// needed, so no copy of it has to be kept in step.
struct Node {
  Node* parent = nullptr;
  // Each node owns its children, so erasing one frees its whole branch. Growing the vector moves
  // the pointers and not the nodes, which keeps handles valid.
  std::vector<std::unique_ptr<Node>> children;
  std::string text;
  int image = 0;
  int selectedImage = 0;
  LPARAM lParam = 0;
  UINT state = 0;
  int childrenFlag = 0;  // TVIF_CHILDREN: 1 shows a button before any child exists
  int textWidth = -1;    // measured in the font of `measuredIn`; -1 until then
  // The font generation textWidth belongs to. A different Tree::fontGeneration makes the stored
  // width stale.
  int measuredIn = 0;
};

struct Tree {
  HFONT font = nullptr;
  HFONT boldFont = nullptr;
  // Never shown and not in live. Its children are the top-level items, so each item has a parent
  // and needs no special case.
  Node root;
  // The nodes that exist now. It has to change together with the tree: insertNode adds, forgetTree
  // removes. Its size is the item count.
  std::set<const Node*> live;
  Node* selected = nullptr;
  Node* hot = nullptr;
  int top = 0;         // the first visible row shown
  int xOffset = 0;     // pixels scrolled to the left
  int fontGeneration = 0;  // counts font changes, so labels are measured again
  // Handed by reference to settleScrollBars and kept here so that it outlasts a single call.
  bool settlingBars = false;
  int itemHeight = 0;  // 0: from the font
  int indent = 19;
  HIMAGELIST images = nullptr;
  COLORREF background = CLR_NONE;
  COLORREF textColour = CLR_NONE;
};

HTREEITEM handleOf(Node* node) { return reinterpret_cast<HTREEITEM>(node); }

// A stale or foreign handle is just looked up as an address, not dereferenced, and gives null.
// TVI_ROOT gives null too, so callers handle it themselves.
Node* nodeOf(Tree& t, HTREEITEM handle) {
  auto* node = reinterpret_cast<Node*>(handle);
  return t.live.count(node) ? node : nullptr;
}

bool expanded(const Node& n) { return n.state & TVIS_EXPANDED; }
bool hasButton(const Node& n) { return !n.children.empty() || n.childrenFlag == 1; }

// Counts the steps up to the hidden root, starting at -1 so that top-level items get 0. For a
// child of a top-level item it goes from -1 to 0 to 1.
int depthOf(const Node* n) {
  int depth = -1;
  for (; n && n->parent; n = n->parent) ++depth;
  return depth;
}

// Walks depth first, putting each parent before its children, which is the order on screen.
// Collapsed branches are skipped whole.
void collectVisible(Node& parent, std::vector<Node*>& out) {
  for (auto& child : parent.children) {
    out.push_back(child.get());
    if (expanded(*child)) collectVisible(*child, out);
  }
}

std::vector<Node*> visibleRows(Tree& t) {
  std::vector<Node*> rows;
  collectVisible(t.root, rows);
  return rows;
}

// Gives -1 for a node inside a collapsed branch, and for null.
int rowOf(Tree& t, const Node* node) {
  auto rows = visibleRows(t);
  auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int itemHeight(HWND hwnd, const Tree& t) {
  if (t.itemHeight > 0) return t.itemHeight;
  // Without a set height, a row fits the font's line plus 3 pixels, or the icon plus 2 if that is
  // taller.
  int height = lineHeight(hwnd, t.font) + 3;
  int cx = 0, cy = 0;
  if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) height = std::max(height, cy + 2);
  return height;
}

// Counts whole rows: a client height of 200 with rows of 19 gives 10, though part of an eleventh
// shows. The minimum of 1 keeps paging moving in a very low window.
int pageRows(HWND hwnd, const Tree& t) {
  RECT client;
  GetClientRect(hwnd, &client);
  return std::max(1, client.bottom / itemHeight(hwnd, t));
}

HFONT fontFor(HWND hwnd, Tree& t, const Node& n) {
  HFONT base = effectiveFont(t.font);
  if (!(n.state & TVIS_BOLD)) return base;
  // The bold font is made on first use as a copy of the current font with more weight. It is kept
  // until WM_SETFONT drops it, as it would no longer match.
  if (!t.boldFont) {
    LOGFONTA lf{};
    GetObject(base, sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    t.boldFont = CreateFontIndirectA(&lf);
  }
  return t.boldFont;
}

// Where an item's parts lie on its row: the button column, the icon and the label.
struct RowGeometry {
  RECT row;
  RECT button;
  RECT icon;
  RECT label;
};

// Measures a label when its width is first needed or the font has changed since, and otherwise
// returns the stored width. The measurement uses the bold font for bold items.
int textWidthOf(HWND hwnd, Tree& t, Node& n) {
  if (n.textWidth < 0 || n.measuredIn != t.fontGeneration) {
    ClientDC dc(hwnd, fontFor(hwnd, t, n));
    SIZE size{};
    GetTextExtentPoint32A(dc.get(), n.text.c_str(), static_cast<int>(n.text.size()), &size);
    n.textWidth = size.cx;
    n.measuredIn = t.fontGeneration;
  }
  return n.textWidth;
}

int iconColumnWidth(const Tree& t) {
  int iconWidth = 0, iconHeight = 0;
  if (t.images) ImageList_GetIconSize(t.images, &iconWidth, &iconHeight);
  // An icon of 16 takes a column of 18. Without an image list the column has no width, and the
  // label starts where the icon would.
  return iconWidth ? iconWidth + 2 : 0;
}

// Where an item's indented part starts before the view is scrolled sideways.
int indentOf(HWND hwnd, const Tree& t, const Node& n) {
  const bool rootColumn = styleOf(hwnd) & TVS_LINESATROOT;
  // TVS_LINESATROOT adds a column for the buttons of top-level items. With an indent of 19, a
  // top-level item then starts at 19 and its child at 38; without the style they start at 0 and
  // 19.
  return (depthOf(&n) + (rootColumn ? 1 : 0)) * t.indent;
}

// Rows above the view get a negative y, so the result is also valid for rows scrolled out of
// sight. The button column is the indent just left of the icon. With row 3, a top of 1 and a
// height of 20, the row runs from 40 to 60.
RowGeometry geometryOf(HWND hwnd, Tree& t, Node& n, int row) {
  RowGeometry g{};
  RECT client;
  GetClientRect(hwnd, &client);
  const int h = itemHeight(hwnd, t);
  const int y = (row - t.top) * h;
  const int x = indentOf(hwnd, t, n) - t.xOffset;
  g.row = RECT{0, y, client.right, y + h};
  g.button = RECT{x - t.indent, y, x, y + h};
  g.icon = RECT{x, y, x + iconColumnWidth(t), y + h};
  // The 6 extra pixels are margin around the text; paint starts the text 3 pixels in.
  g.label = RECT{g.icon.right, y, g.icon.right + textWidthOf(hwnd, t, n) + 6, y + h};
  return g;
}

// The width the visible rows need, to the right end of the widest label.
int contentWidth(HWND hwnd, Tree& t) {
  int widest = 0;
  for (Node* n : visibleRows(t)) widest = std::max(widest, indentOf(hwnd, t, *n) + iconColumnWidth(t) + textWidthOf(hwnd, t, *n) + 6);
  return widest;
}

// Sends the parent one tree notification and returns its answer. A null node leaves its half of
// the structure zeroed, which tells the parent there is no old or new item.
LRESULT notifyTree(HWND hwnd, UINT code, UINT action, Node* oldNode, Node* newNode, POINT at = {}) {
  NMTREEVIEWA nm{};
  nm.action = action;
  auto describe = [](TVITEMA& item, Node* n) {
    if (!n) return;
    item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    item.hItem = handleOf(n);
    item.lParam = n->lParam;
    item.state = n->state;
  };
  describe(nm.itemOld, oldNode);
  describe(nm.itemNew, newNode);
  nm.ptDrag = at;
  return sendNotify(hwnd, code, nm.hdr);
}

bool selectNode(HWND hwnd, Tree& t, Node* node, UINT action) {
  // Selecting the selected item again succeeds without any notification.
  if (node == t.selected) return true;
  if (notifyTree(hwnd, TVN_SELCHANGINGA, action, t.selected, node)) return false;
  // Read after the question was asked: if the parent deleted the old item while answering,
  // forgetTree has already cleared t.selected.
  Node* old = t.selected;
  if (old && t.live.count(old)) old->state &= ~TVIS_SELECTED;
  t.selected = node;
  if (node) node->state |= TVIS_SELECTED;
  InvalidateRect(hwnd, nullptr, TRUE);
  notifyTree(hwnd, TVN_SELCHANGEDA, action, old, node);
  return true;
}

bool expandNode(HWND hwnd, Tree& t, Node* node, UINT how, UINT action) {
  if (!node) return false;
  const bool open = expanded(*node);
  bool toOpen = how == TVE_EXPAND ? true : how == TVE_COLLAPSE ? false : !open;
  // TVE_COLLAPSE, TVE_EXPAND and TVE_TOGGLE are 1, 2 and 3, so a request with neither bit names no
  // action.
  if ((how & 3) == 0) return false;
  if (toOpen == open) return false;
  // An item flagged as having children may be expanded while it has none, which lets the parent
  // insert them when it hears TVN_ITEMEXPANDING.
  if (node->children.empty() && node->childrenFlag != 1) return false;
  if (notifyTree(hwnd, TVN_ITEMEXPANDINGA, toOpen ? TVE_EXPAND : TVE_COLLAPSE, nullptr, node)) return false;
  // The parent may have deleted the item while answering, so it is looked up again before its
  // state is touched.
  if (!t.live.count(node)) return false;
  node->state = toOpen ? (node->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (node->state & ~TVIS_EXPANDED);
  if (!toOpen && t.selected) {  // a selection inside a collapsed item moves up to it
    for (Node* p = t.selected->parent; p; p = p->parent)
      if (p == node) {
        selectNode(hwnd, t, node, action);
        break;
      }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  notifyTree(hwnd, TVN_ITEMEXPANDEDA, toOpen ? TVE_EXPAND : TVE_COLLAPSE, nullptr, node);
  return true;
}

// Removes a branch from live and clears selected and hot if they point into it. It has to run
// before the nodes are freed, or those pointers would dangle.
void forgetTree(Tree& t, Node& n) {
  for (auto& child : n.children) forgetTree(t, *child);
  t.live.erase(&n);
  if (t.selected == &n) t.selected = nullptr;
  if (t.hot == &n) t.hot = nullptr;
}

// Children are reported before their parent, and all of them while the nodes still exist, so the
// parent window gets each item's lParam and can release what it stands for.
void notifyDeletes(HWND hwnd, Node& n) {
  for (auto& child : n.children) notifyDeletes(hwnd, *child);
  notifyTree(hwnd, TVN_DELETEITEMA, 0, &n, nullptr);
}

bool deleteNode(HWND hwnd, Tree& t, Node* node) {
  if (!node) return false;
  notifyDeletes(hwnd, *node);
  Node* parent = node->parent;
  // Worked out before forgetTree, which clears t.selected and with it the answer.
  const bool selectedGoes = t.selected && [&] {
    for (Node* p = t.selected; p; p = p->parent)
      if (p == node) return true;
    return false;
  }();
  forgetTree(t, *node);
  auto& siblings = parent->children;
  // Erasing the owning pointer frees the node and everything under it; node must not be used after
  // this.
  siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == node; }));
  // Sent once the branch is gone, so a parent that queries the tree in response no longer finds
  // it.
  if (selectedGoes) notifyTree(hwnd, TVN_SELCHANGEDA, TVC_UNKNOWN, nullptr, nullptr);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Copies just the fields named in the mask, for insertion and for TVM_SETITEM alike. A null text
// pointer leaves the text as it is.
void applyItem(Node& n, const TVITEMA& in) {
  if ((in.mask & TVIF_TEXT) && in.pszText) n.text = in.pszText;
  if (in.mask & TVIF_IMAGE) n.image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) n.selectedImage = in.iSelectedImage;
  if (in.mask & TVIF_PARAM) n.lParam = in.lParam;
  if (in.mask & TVIF_CHILDREN) n.childrenFlag = in.cChildren;
  if (in.mask & TVIF_STATE) {
    const UINT mask = in.stateMask & ~TVIS_SELECTED;  // selection goes through TVM_SELECTITEM
    // Bits outside the mask keep their value. With state bold, mask expanded and input expanded,
    // the result is bold and expanded.
    n.state = (n.state & ~mask) | (in.state & mask);
  }
  // A state change counts too, because turning bold on or off changes the label's width.
  if (in.mask & (TVIF_TEXT | TVIF_STATE)) n.textWidth = -1;
}

void readItem(const Node& n, TVITEMA& out) {
  if (out.mask & TVIF_TEXT) copyToBuffer(n.text, out.pszText, out.cchTextMax);
  if (out.mask & TVIF_IMAGE) out.iImage = n.image;
  if (out.mask & TVIF_SELECTEDIMAGE) out.iSelectedImage = n.selectedImage;
  if (out.mask & TVIF_PARAM) out.lParam = n.lParam;
  // Real children count as 1 whatever the flag says; the flag decides for an item without any.
  if (out.mask & TVIF_CHILDREN) out.cChildren = n.children.empty() ? (n.childrenFlag == 1 ? 1 : 0) : 1;
  // A zero stateMask asks for all the state bits.
  if (out.mask & TVIF_STATE) out.state = n.state & (out.stateMask ? out.stateMask : 0xFFFFFFFF);
}

// Builds the node completely before linking it in. If the parent or the sibling isn't found, the
// function returns null, the unique_ptr frees the node, and neither live nor the tree has changed.
HTREEITEM insertNode(HWND hwnd, Tree& t, const TVINSERTSTRUCTA& in) {
  Node* parent = in.hParent == TVI_ROOT || !in.hParent ? &t.root : nodeOf(t, in.hParent);
  if (!parent) return nullptr;
  auto node = std::make_unique<Node>();
  node->parent = parent;
  applyItem(*node, in.item);
  auto& siblings = parent->children;
  auto at = siblings.end();
  if (in.hInsertAfter == TVI_FIRST) {
    at = siblings.begin();
  } else if (in.hInsertAfter == TVI_SORT) {
    // Goes before the first sibling whose text is greater, so an item with equal text lands after
    // the existing one. The result is in order if the siblings already were.
    at = std::find_if(siblings.begin(), siblings.end(),
                      [&](auto& c) { return lstrcmpA(c->text.c_str(), node->text.c_str()) > 0; });
  } else if (in.hInsertAfter != TVI_LAST && in.hInsertAfter) {
    Node* after = nodeOf(t, in.hInsertAfter);
    auto found = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == after; });
    if (found == siblings.end()) return nullptr;  // not a child of this parent
    at = found + 1;
  }
  // The address is taken before the move below empties node; it becomes the item's handle.
  Node* raw = node.get();
  t.live.insert(raw);
  siblings.insert(at, std::move(node));
  InvalidateRect(hwnd, nullptr, TRUE);
  return handleOf(raw);
}

// Returns the item step places along in the same parent's list, or null past either end.
Node* sibling(Node* n, int step) {
  if (!n || !n->parent) return nullptr;
  auto& siblings = n->parent->children;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == n; });
  long index = (it - siblings.begin()) + step;
  return index >= 0 && index < static_cast<long>(siblings.size()) ? siblings[static_cast<size_t>(index)].get() : nullptr;
}

// Answers TVM_GETNEXTITEM and also serves the arrow keys. "Visible" in the next and previous codes
// means that no ancestor is collapsed; the row may still be scrolled out of the window.
Node* nextItem(Tree& t, UINT code, Node* from) {
  switch (code) {
    case TVGN_ROOT: return t.root.children.empty() ? nullptr : t.root.children.front().get();
    case TVGN_NEXT: return sibling(from, 1);
    case TVGN_PREVIOUS: return sibling(from, -1);
    // The hidden root isn't given out, so a top-level item has no parent here.
    case TVGN_PARENT: return from && from->parent != &t.root ? from->parent : nullptr;
    case TVGN_CHILD: {
      // Without an item, this gives the first top-level item.
      Node* parent = from ? from : &t.root;
      return parent->children.empty() ? nullptr : parent->children.front().get();
    }
    case TVGN_CARET: return t.selected;
    case TVGN_DROPHILITE: return nullptr;
    case TVGN_FIRSTVISIBLE: {
      auto rows = visibleRows(t);
      return t.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(t.top)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
      auto rows = visibleRows(t);
      // The last row of the opened tree, which may lie below the window's edge.
      return rows.empty() ? nullptr : rows.back();
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      auto rows = visibleRows(t);
      int row = rowOf(t, from);
      int next = row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
      return row >= 0 && next >= 0 && next < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(next)] : nullptr;
    }
    default: return nullptr;
  }
}

void ensureVisible(HWND hwnd, Tree& t, Node* node) {
  // Opens the collapsed ancestors first, from the nearest upwards, since an item in a closed
  // branch has no row to scroll to.
  for (Node* p = node->parent; p && p != &t.root; p = p->parent)
    if (!expanded(*p)) expandNode(hwnd, t, p, TVE_EXPAND, TVC_UNKNOWN);
  int row = rowOf(t, node);
  // Moves the view no further than needed. With a top of 0 and a page of 5, row 7 gives a top of 3
  // and becomes the last whole row.
  if (row < t.top) t.top = row;
  else if (row >= t.top + pageRows(hwnd, t)) t.top = row - pageRows(hwnd, t) + 1;
  InvalidateRect(hwnd, nullptr, TRUE);
}

Node* hitTest(HWND hwnd, Tree& t, TVHITTESTINFO& hit) {
  hit.hItem = nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  // A point outside the client area can set two flags, for example above and to the left, and
  // names no item.
  hit.flags = 0;
  if (hit.pt.x < 0) hit.flags |= TVHT_TOLEFT;
  if (hit.pt.x >= client.right) hit.flags |= TVHT_TORIGHT;
  if (hit.pt.y < 0) hit.flags |= TVHT_ABOVE;
  if (hit.pt.y >= client.bottom) hit.flags |= TVHT_BELOW;
  if (hit.flags) return nullptr;
  auto rows = visibleRows(t);
  // With a top of 4 and a height of 20, y 25 is one row down and gives row 5.
  const int row = t.top + hit.pt.y / itemHeight(hwnd, t);
  if (row >= static_cast<int>(rows.size())) {
    hit.flags = TVHT_NOWHERE;
    return nullptr;
  }
  Node* node = rows[static_cast<size_t>(row)];
  // The parts are tested from the label leftwards, and what remains is indent or the space to the
  // right. Every such hit names the item, so callers look at the flags to tell a label from blank
  // space.
  RowGeometry g = geometryOf(hwnd, t, *node, row);
  const int x = hit.pt.x;
  if (x >= g.label.left && x < g.label.right) hit.flags = TVHT_ONITEMLABEL;
  else if (x >= g.icon.left && x < g.icon.right) hit.flags = TVHT_ONITEMICON;
  else if (x >= g.button.left && x < g.button.right && hasButton(*node)) hit.flags = TVHT_ONITEMBUTTON;
  else if (x < g.button.right) hit.flags = TVHT_ONITEMINDENT;
  else hit.flags = TVHT_ONITEMRIGHT;
  hit.hItem = handleOf(node);
  return node;
}

void drawButton(HDC hdc, const RECT& column, bool open) {
  const int cx = (column.left + column.right) / 2, cy = (column.top + column.bottom) / 2;
  // The edges right and below are exclusive, so this is a 9 by 9 box centred on the pixel at cx,
  // cy.
  RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
  FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(hdc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
  RECT bar{cx - 2, cy, cx + 3, cy + 1};
  FillRect(hdc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
  // A closed item gets the upright stroke too, which turns the minus into a plus.
  if (!open) {
    RECT stem{cx, cy - 2, cx + 1, cy + 3};
    FillRect(hdc, &stem, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

void drawLines(HDC hdc, const RowGeometry& g, const Node& n, bool rootLine) {
  if (!rootLine) return;
  HBRUSH line = GetSysColorBrush(COLOR_GRAYTEXT);
  const int cx = (g.button.left + g.button.right) / 2, cy = (g.row.top + g.row.bottom) / 2;
  RECT across{cx, cy, g.button.right, cy + 1};
  FillRect(hdc, &across, line);
  // The last child's line stops at its own middle; for the others it runs through to the row
  // below. The parent pointer is valid because the hidden root is not among the rows.
  const bool last = n.parent->children.back().get() == &n;
  RECT down{cx, g.row.top, cx + 1, last ? cy : g.row.bottom};
  FillRect(hdc, &down, line);
}

void paint(HWND hwnd, Tree& t) {
  PaintDC dc(hwnd, t.font);
  HDC hdc = dc.get();
  COLORREF back = t.background == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t.background;
  HBRUSH backBrush = CreateSolidBrush(back);
  FillRect(hdc, &dc.client(), backBrush);
  DeleteObject(backBrush);
  SetBkMode(hdc, TRANSPARENT);
  const DWORD style = styleOf(hwnd);
  const bool focused = GetFocus() == hwnd;
  auto rows = visibleRows(t);
  // One row more than the page is drawn, to cover the partly visible row at the bottom.
  const int last = std::min<int>(static_cast<int>(rows.size()), t.top + pageRows(hwnd, t) + 1);
  for (int row = t.top; row < last; ++row) {
    Node& n = *rows[static_cast<size_t>(row)];
    RowGeometry g = geometryOf(hwnd, t, n, row);
    const bool rootLine = n.parent != &t.root || (style & TVS_LINESATROOT);
    if (style & TVS_HASLINES) drawLines(hdc, g, n, rootLine);
    if ((style & TVS_HASBUTTONS) && hasButton(n) && rootLine) drawButton(hdc, g.button, expanded(n));
    if (t.images) {
      int image = (n.state & TVIS_SELECTED) ? n.selectedImage : n.image;
      int cx = 0, cy = 0;
      ImageList_GetIconSize(t.images, &cx, &cy);
      ImageList_Draw(t.images, image, hdc, g.icon.left + 1, g.icon.top + (g.row.bottom - g.row.top - cy) / 2,
                     ILD_TRANSPARENT);
    }
    RECT label = (style & TVS_FULLROWSELECT) ? RECT{g.label.left, g.row.top, g.row.right, g.row.bottom} : g.label;
    // Without the focus, the selection is drawn only under TVS_SHOWSELALWAYS, and in the button
    // face colour rather than the highlight.
    const bool selected = &n == t.selected && (focused || (style & TVS_SHOWSELALWAYS));
    COLORREF text = t.textColour == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t.textColour;
    if (selected) {
      FillRect(hdc, &label, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      if (focused) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // The hot colour takes precedence over the selection's text colour.
    SetTextColor(hdc, &n == t.hot ? GetSysColor(COLOR_HOTLIGHT) : text);
    HGDIOBJ old = SelectObject(hdc, fontFor(hwnd, t, n));
    // Starting 3 pixels in uses half of the 6 that geometryOf adds to the text width.
    RECT textRect{label.left + 3, label.top, label.right, label.bottom};
    DrawTextA(hdc, n.text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(hdc, old);
    if (selected && focused) DrawFocusRect(hdc, &label);
  }
}

void mouse(HWND hwnd, Tree& t, UINT message, LPARAM lParam) {
  TVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
  Node* node = hitTest(hwnd, t, hit);
  // With TVS_FULLROWSELECT any point on a row counts as the item; otherwise it has to be the icon
  // or the label.
  const bool onItem = node && ((hit.flags & TVHT_ONITEM) || (styleOf(hwnd) & TVS_FULLROWSELECT));
  NMHDR nm{};
  switch (message) {
    case WM_MOUSEMOVE:
      if ((styleOf(hwnd) & TVS_TRACKSELECT) && t.hot != (onItem ? node : nullptr)) {
        t.hot = onItem ? node : nullptr;
        // Asks Windows for one WM_MOUSELEAVE, which treeMessage uses to clear the hot item once
        // the mouse has left.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return;
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // The button toggles the branch and leaves the selection alone. Either way NM_CLICK follows,
      // so the parent already sees the new state when it hears of the click.
      if (node && (hit.flags & TVHT_ONITEMBUTTON)) expandNode(hwnd, t, node, TVE_TOGGLE, TVC_BYMOUSE);
      else if (onItem) selectNode(hwnd, t, node, TVC_BYMOUSE);
      sendNotify(hwnd, NM_CLICK, nm);
      return;
    case WM_LBUTTONDBLCLK:
      // A nonzero answer to NM_DBLCLK keeps the tree from toggling the item.
      if (sendNotify(hwnd, NM_DBLCLK, nm) == 0 && onItem) expandNode(hwnd, t, node, TVE_TOGGLE, TVC_BYMOUSE);
      return;
    case WM_RBUTTONDOWN: sendNotify(hwnd, NM_RCLICK, nm); return;
    default: return;
  }
}

void key(HWND hwnd, Tree& t, UINT vk) {
  auto rows = visibleRows(t);
  if (rows.empty()) return;
  Node* current = t.selected ? t.selected : rows.front();
  Node* target = current;
  switch (vk) {
    case VK_UP: target = nextItem(t, TVGN_PREVIOUSVISIBLE, current); break;
    case VK_DOWN: target = nextItem(t, TVGN_NEXTVISIBLE, current); break;
    case VK_HOME: target = rows.front(); break;
    case VK_END: target = rows.back(); break;
    case VK_LEFT:
      // Left closes an open item, and on a closed one goes to its parent. A closed top-level item
      // stays selected.
      if (expanded(*current)) {
        expandNode(hwnd, t, current, TVE_COLLAPSE, TVC_BYKEYBOARD);
        return;
      }
      target = current->parent != &t.root ? current->parent : current;
      break;
    case VK_RIGHT:
      // Right opens a closed item, and on an open one goes to its first child. On an item without
      // children expandNode does nothing.
      if (!expanded(*current)) {
        expandNode(hwnd, t, current, TVE_EXPAND, TVC_BYKEYBOARD);
        return;
      }
      target = current->children.empty() ? current : current->children.front().get();
      break;
    default: return;
  }
  // The target is null when Up or Down runs past the ends. If the parent refuses the selection,
  // the view doesn't move either.
  if (target && selectNode(hwnd, t, target, TVC_BYKEYBOARD)) ensureVisible(hwnd, t, target);
}

int clientWidth(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return client.right;
}

// Moves the first row shown and the sideways offset within what the visible rows allow.
void scrollTo(HWND hwnd, Tree& t, int top, int xOffset) {
  // The last top still fills the page: 31 rows with a page of 10 allow 0 to 21. When everything
  // fits, the limit is 0. The same rule holds for the sideways offset, in pixels.
  top = std::clamp(top, 0, std::max(0, static_cast<int>(visibleRows(t).size()) - pageRows(hwnd, t)));
  xOffset = std::clamp(xOffset, 0, std::max(0, contentWidth(hwnd, t) - clientWidth(hwnd)));
  if (top == t.top && xOffset == t.xOffset) return;
  t.top = top;
  t.xOffset = xOffset;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The bars show the visible rows and the widest label through the scroll functions; the view
// stays within them as rows open, close and the client area changes.
void updateScrollBars(HWND hwnd, Tree& t) {
  // With this style the tree shows no bars, and the view isn't refitted here either.
  if (styleOf(hwnd) & TVS_NOSCROLL) return;
  settleScrollBars(hwnd, t.settlingBars, [&] {
    // The view is brought into range first, so that the positions given to the bars below are
    // valid. Both bars are set together because each takes room from the other's direction: a
    // vertical bar narrows the client area and may make the horizontal one necessary.
    scrollTo(hwnd, t, t.top, t.xOffset);
    showOnScrollBar(hwnd, SB_VERT, static_cast<int>(visibleRows(t).size()), pageRows(hwnd, t), t.top, false);
    showOnScrollBar(hwnd, SB_HORZ, contentWidth(hwnd, t), clientWidth(hwnd), t.xOffset, false);
  });
}

// Vertical positions count rows and move one per line, while horizontal ones count pixels and move
// kSidewaysLine. scrollTo limits whatever position comes out.
void scrollRequest(HWND hwnd, Tree& t, UINT message, WPARAM request) {
  if (message == WM_VSCROLL) {
    const int rows = static_cast<int>(visibleRows(t).size());
    scrollTo(hwnd, t, requestedScrollPosition(hwnd, message, request, t.top, 1, pageRows(hwnd, t), rows), t.xOffset);
    return;
  }
  const int width = contentWidth(hwnd, t);
  scrollTo(hwnd, t, t.top,
           requestedScrollPosition(hwnd, message, request, t.xOffset, kSidewaysLine, clientWidth(hwnd), width));
}

LRESULT treeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Tree* t = stateFor<Tree>(hwnd, message);
  if (!t) return DefWindowProc(hwnd, message, wParam, lParam);
  auto node = [t](LPARAM handle) { return nodeOf(*t, reinterpret_cast<HTREEITEM>(handle)); };
  switch (message) {
    case WM_NCDESTROY:
      // The bold font is the one font the tree makes itself. The font and the image list it was
      // given are not deleted here.
      if (t->boldFont) DeleteObject(t->boldFont);
      deleteState<Tree>(hwnd);
      return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      if (t->boldFont) DeleteObject(t->boldFont);
      t->boldFont = nullptr;
      // Makes all the stored label widths stale at once without visiting the nodes; each is
      // measured again when next needed.
      ++t->fontGeneration;
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    // paint fills the whole client area, so erasing beforehand would just add flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: paint(hwnd, *t); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // Without this, a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: mouse(hwnd, *t, message, lParam); return 0;
    case WM_MOUSELEAVE:
      if (t->hot) InvalidateRect(hwnd, nullptr, TRUE);
      t->hot = nullptr;
      return 0;
    case WM_KEYDOWN: key(hwnd, *t, static_cast<UINT>(wParam)); return 0;
    case WM_MOUSEWHEEL:
      // One notch is 120 and moves 3 rows. Turning the wheel forward gives a positive value and so
      // a smaller top.
      scrollTo(hwnd, *t, t->top - 3 * static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA, t->xOffset);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: scrollRequest(hwnd, *t, message, wParam); return 0;
    case TVM_INSERTITEMA:
      return lParam ? reinterpret_cast<LRESULT>(insertNode(hwnd, *t, *reinterpret_cast<const TVINSERTSTRUCTA*>(lParam))) : 0;
    case TVM_DELETEITEM:
      // Both TVI_ROOT and null mean the whole tree. The first top-level item is deleted until none
      // is left, so each node is reported as in a single deletion.
      if (reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT || !lParam) {
        while (!t->root.children.empty()) deleteNode(hwnd, *t, t->root.children.front().get());
        t->top = 0;
        return TRUE;
      }
      return deleteNode(hwnd, *t, node(lParam));
    case TVM_EXPAND: return expandNode(hwnd, *t, node(lParam), static_cast<UINT>(wParam), TVC_UNKNOWN);
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // The caller passes the item handle in the first bytes of the RECT, so it has to be read
      // before the answer overwrites it.
      Node* n = r ? nodeOf(*t, *reinterpret_cast<HTREEITEM*>(lParam)) : nullptr;
      int row = n ? rowOf(*t, n) : -1;
      // An item in a collapsed branch has no rectangle. One merely scrolled out of the window has,
      // with coordinates outside the client area.
      if (row < 0) return FALSE;
      RowGeometry g = geometryOf(hwnd, *t, *n, row);
      *r = wParam ? g.label : g.row;
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->live.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT: t->indent = std::max<int>(static_cast<int>(wParam), 4); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
    case TVM_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      if (wParam == TVSIL_NORMAL) t->images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: {
      Node* from = node(lParam);
      // An unknown handle must not pass for null: TVGN_CHILD would then answer with the first
      // top-level item. The three codes let through don't use the item.
      if (lParam && !from && wParam != TVGN_ROOT && wParam != TVGN_CARET && wParam != TVGN_FIRSTVISIBLE) return 0;
      return reinterpret_cast<LRESULT>(handleOf(nextItem(*t, static_cast<UINT>(wParam), from)));
    }
    case TVM_SELECTITEM:
      if (wParam == TVGN_CARET) return selectNode(hwnd, *t, lParam ? node(lParam) : nullptr, TVC_UNKNOWN);
      if (wParam == TVGN_FIRSTVISIBLE && node(lParam)) {
        // The row may be too far down to fill a page below it; the refit after this message then
        // pulls the top back, unless TVS_NOSCROLL is set.
        t->top = std::max(0, rowOf(*t, node(lParam)));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      return wParam == TVGN_DROPHILITE;
    case TVM_GETITEMA: {
      auto* item = reinterpret_cast<TVITEMA*>(lParam);
      Node* n = item ? nodeOf(*t, item->hItem) : nullptr;
      if (!n) return FALSE;
      readItem(*n, *item);
      return TRUE;
    }
    case TVM_SETITEMA: {
      auto* item = reinterpret_cast<const TVITEMA*>(lParam);
      Node* n = item ? nodeOf(*t, item->hItem) : nullptr;
      if (!n) return FALSE;
      applyItem(*n, *item);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETVISIBLECOUNT: return pageRows(hwnd, *t);
    case TVM_HITTEST: return lParam ? reinterpret_cast<LRESULT>(handleOf(hitTest(hwnd, *t, *reinterpret_cast<TVHITTESTINFO*>(lParam)))) : 0;
    case TVM_ENSUREVISIBLE:
      if (!node(lParam)) return FALSE;
      ensureVisible(hwnd, *t, node(lParam));
      return TRUE;
    case TVM_SETITEMHEIGHT: {
      const int old = itemHeight(hwnd, *t);
      // The height is judged as a signed 16-bit value, so -1 or 0 returns to the height taken from
      // the font and icons.
      t->itemHeight = static_cast<int>(static_cast<short>(wParam)) > 0 ? static_cast<int>(wParam) : 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TVM_GETITEMHEIGHT: return itemHeight(hwnd, *t);
    case TVM_SETBKCOLOR: {
      COLORREF old = t->background;
      // CLR_NONE goes back to the system window colour, which paint looks up each time.
      t->background = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(t->background);
    case TVM_SETTEXTCOLOR: {
      COLORREF old = t->textColour;
      t->textColour = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(t->textColour);
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The messages after which the visible rows, their widths, the client area or the view may
// differ.
bool mayMoveView(UINT message) {
  switch (message) {
    case WM_CREATE: case WM_SIZE: case WM_SETFONT: case WM_STYLECHANGED: case WM_KEYDOWN: case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_MOUSEWHEEL: case WM_VSCROLL: case WM_HSCROLL: case TVM_INSERTITEMA:
    case TVM_DELETEITEM: case TVM_EXPAND: case TVM_SETITEMA: case TVM_SELECTITEM: case TVM_ENSUREVISIBLE:
    case TVM_SETITEMHEIGHT: case TVM_SETIMAGELIST: case TVM_SETINDENT:
      return true;
    default: return false;
  }
}

LRESULT CALLBACK treeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The message is handled in full before the bars are refitted, and the caller gets its result
  // unchanged. The state is fetched again afterwards because a notification sent meanwhile may
  // have led the parent to destroy the window.
  const LRESULT result = treeMessage(hwnd, message, wParam, lParam);
  if (mayMoveView(message))
    if (Tree* t = stateOf<Tree>(hwnd)) updateScrollBars(hwnd, *t);
  return result;
}

// Registration happens as this constant is initialised. CS_DBLCLKS is needed for Windows to send
// WM_LBUTTONDBLCLK, on which mouse toggles an item.
const bool g_registered = registerControlClass(WC_TREEVIEW, treeProc, CS_DBLCLKS, IDC_ARROW);

}  // namespace
}  // namespace pf::controls
