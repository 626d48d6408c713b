// The eight scroll-bar functions of the process while Chromeset is loaded: each entry of the
// platform's scroll table is swapped for the Hook function of the same name, which hands
// skinned windows to the engine and every other window to the entry it replaced.
#include "SkinScrollBar.h"

namespace {

using Table = PLATFORM_SCROLL_FUNCTIONS;

// The entries in place before the redirection, which every other window still reaches.
Table g_System{};

const Table kHooks{HookSetScrollInfo,  HookGetScrollInfo,  HookSetScrollPos,   HookGetScrollPos,
                   HookSetScrollRange, HookGetScrollRange, HookShowScrollBar, HookEnableScrollBar};

template <auto Entry>
void CopyEntry(Table& to, const Table& from) {
  to.*Entry = from.*Entry;
}

using EntryCopy = void (*)(Table&, const Table&);

// The order the functions are taken over and given back in.
constexpr EntryCopy kOrder[] = {
    CopyEntry<&Table::setScrollPos>,   CopyEntry<&Table::getScrollPos>,   CopyEntry<&Table::setScrollInfo>,
    CopyEntry<&Table::getScrollInfo>,  CopyEntry<&Table::showScrollBar>,  CopyEntry<&Table::setScrollRange>,
    CopyEntry<&Table::getScrollRange>, CopyEntry<&Table::enableScrollBar>,
};

// Puts one entry of `source` into the process's table, keeping the replaced one in `kept`. The
// tables read and written are always complete, so the platform takes every swap.
void SwapEntry(EntryCopy copy, const Table& source, Table* kept) {
  Table table{};
  PlatformSwapScrollFunctions(nullptr, &table);
  if (kept) copy(*kept, table);
  copy(table, source);
  PlatformSwapScrollFunctions(&table, nullptr);
}

}  // namespace

void InstallScrollRedirection() {
  for (EntryCopy copy : kOrder) SwapEntry(copy, kHooks, &g_System);
}

void RemoveScrollRedirection() {
  for (EntryCopy copy : kOrder) SwapEntry(copy, g_System, nullptr);
}

extern "C" {

int WINAPI HookSetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL bRedraw) {
  if (SkinSB_IsValid(hWnd)) return SkinSB_SetScrollInfo(hWnd, nBar, lpsi, bRedraw);
  return g_System.setScrollInfo(hWnd, nBar, lpsi, bRedraw);
}

BOOL WINAPI HookGetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi) {
  if (SkinSB_IsValid(hWnd)) return SkinSB_GetScrollInfo(hWnd, nBar, lpsi);
  return g_System.getScrollInfo(hWnd, nBar, lpsi);
}

int WINAPI HookSetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  if (SkinSB_IsValid(hWnd)) return SkinSB_SetScrollPos(hWnd, nBar, nPos, bRedraw);
  return g_System.setScrollPos(hWnd, nBar, nPos, bRedraw);
}

int WINAPI HookGetScrollPos(HWND hWnd, int nBar) {
  if (SkinSB_IsValid(hWnd)) return SkinSB_GetScrollPos(hWnd, nBar);
  return g_System.getScrollPos(hWnd, nBar);
}

BOOL WINAPI HookSetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (SkinSB_IsValid(hWnd)) return SkinSB_SetScrollRange(hWnd, nBar, nMinPos, nMaxPos, bRedraw);
  return g_System.setScrollRange(hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

BOOL WINAPI HookGetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  if (SkinSB_IsValid(hWnd)) return SkinSB_GetScrollRange(hWnd, nBar, lpMinPos, lpMaxPos);
  return g_System.getScrollRange(hWnd, nBar, lpMinPos, lpMaxPos);
}

BOOL WINAPI HookShowScrollBar(HWND hWnd, int nBar, BOOL bShow) {
  if (SkinSB_IsValid(hWnd)) return SkinSB_ShowScrollBar(hWnd, nBar, bShow);
  return g_System.showScrollBar(hWnd, nBar, bShow);
}

BOOL WINAPI HookEnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (SkinSB_IsValid(hWnd)) return SkinSB_EnableScrollBar(hWnd, wSBflags, wArrows);
  return g_System.enableScrollBar(hWnd, wSBflags, wArrows);
}

}  // extern "C"
