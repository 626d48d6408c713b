// The skin colour: a hue and two factors that every skinned window is tinted with.
#pragma once

#include <windows.h>

#include <cstddef>

struct tagSkinRenderInfo {
  WORD wColorH;      // degrees, 0..360
  double dRectifyS;  // saturation factor: negative desaturates, positive saturates
  double dRectifyB;  // brightness factor: negative darkens, positive brightens
};

// No recolouring: images drawn under it stay as stored.
constexpr WORD DEFAULT_SKIN_HUE = 203;

static_assert(sizeof(tagSkinRenderInfo) == 24);
static_assert(offsetof(tagSkinRenderInfo, wColorH) == 0 && offsetof(tagSkinRenderInfo, dRectifyS) == 8);
static_assert(offsetof(tagSkinRenderInfo, dRectifyB) == 16);
