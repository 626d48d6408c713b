// What the skinned scroll bar's state functions, painter and window procedure share.
#pragma once

#include "SkinScrollBar.h"

#include <cstdint>

namespace skinsb {

constexpr int kCell = 16;  // cell size of the strip, bar thickness and arrow length
constexpr int kMinThumb = 10;
constexpr UINT_PTR kTimerDelay = 60000;   // the first 400 ms of a held arrow or track
constexpr UINT_PTR kTimerRepeat = 60001;  // then every 50 ms
constexpr UINT kDelayMs = 400;
constexpr UINT kRepeatMs = 50;

// Part codes: the part in the low four bits, kVertical for the vertical bar.
enum Part : int { kNone = 0, kArrow1 = 1, kArrow2 = 2, kThumb = 3, kTrackBefore = 4, kTrackAfter = 5 };
constexpr int kVertical = 0x10;
constexpr int kPartMask = 0x0F;

enum PartState : int { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

tagSkinSBState* StateOf(HWND hWnd);
SCROLLINFO& InfoOf(tagSkinSBState& state, int nBar);
const SCROLLINFO& InfoOf(const tagSkinSBState& state, int nBar);
DWORD StyleBitOf(int nBar);
// The bar's two ESB_DISABLE_ flags.
UINT ArrowFlagsOf(const tagSkinSBState& state, int nBar);
void SetArrowFlags(tagSkinSBState& state, int nBar, UINT uFlags);
bool IsActive(const SCROLLINFO& info);
void RecalcFrame(HWND hWnd);
// number * numerator / denominator rounded half away from zero as MulDiv rounds, over ranges and
// positions whose differences do not fit an int; 0 for a zero denominator.
int64_t ScaleRounded(int64_t nNumber, int64_t nNumerator, int64_t nDenominator);
// The coordinate along the bar.
inline int Along(int nBar, POINT pt) { return nBar == SB_VERT ? pt.y : pt.x; }

RECT ClientScreenRect(HWND hWnd);
tagSkinSBLayout LayoutOf(const tagSkinSBState& state, int nBar);
bool SizeBoxRect(const tagSkinSBState& state, RECT* pRect);
// The part of the bar at a screen coordinate along the bar (and across it, for the bar test).
int PartAt(const tagSkinSBState& state, int nBar, POINT ptScreen);

// Drawing into the window DC.
void DrawBar(const tagSkinSBState& state, int nBar);
void DrawTrackAndThumb(const tagSkinSBState& state, int nBar);
void DrawSizeBox(const tagSkinSBState& state);

}  // namespace skinsb
