// The records of framed backgrounds: the names of the eight pieces and the border sizes.
#pragma once

#include <windows.h>

// Eight resource names (an integer id in resource-id form, or a file path) in drawing order.
struct tagEncircleResource {
  LPCTSTR pszImageTL;
  LPCTSTR pszImageTM;
  LPCTSTR pszImageTR;
  LPCTSTR pszImageML;
  LPCTSTR pszImageMR;
  LPCTSTR pszImageBL;
  LPCTSTR pszImageBM;
  LPCTSTR pszImageBR;
};

struct tagEncircleInfo {
  int nTBorder;
  int nBBorder;
  int nLBorder;
  int nRBorder;
};

static_assert(sizeof(tagEncircleInfo) == 16);
