// A user's custom face: 50 × 50 pixels stored blue, green, red, alpha.
#pragma once

#include <windows.h>

#define CUSTOM_FACE_WIDTH 50
#define CUSTOM_FACE_HEIGHT 50

struct tagCustomFaceInfo {
  DWORD dwDataSize;  // 0 when the user has no custom face
  DWORD dwCustomFace[CUSTOM_FACE_WIDTH * CUSTOM_FACE_HEIGHT];
};
static_assert(sizeof(tagCustomFaceInfo) == 10004);
