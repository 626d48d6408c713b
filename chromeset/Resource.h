// The numbered resources of this library (resources/chromeset/resources.txt).
#pragma once

// Integer identifiers under which the images and the cursor are looked up in this library's
// module. The code passes them by number, so each must agree with the resource script.
#define IDC_HAND_CUR 2000
#define IDB_ENCIRCLE_TR 2003
#define IDB_ENCIRCLE_BL 2004
#define IDB_ENCIRCLE_BM 2005
#define IDB_ENCIRCLE_BR 2006
#define IDB_ENCIRCLE_ML 2007
#define IDB_ENCIRCLE_MR 2008
#define IDB_ENCIRCLE_TL 2009
#define IDB_ENCIRCLE_TM 2010
#define IDB_SKIN_BUTTON 2011
#define IDB_BT_MAX 2018
#define IDB_BT_MIN 2019
#define IDB_BT_RESORE 2020
#define IDB_COMBO_BUTTON 2025
#define IDB_MENU_CHECK 2026
#define IDB_HEADER_R 2027
#define IDB_HEADER_L 2028
#define IDB_HEADER_M 2029
#define IDB_BT_CLOSE 2031
#define IDB_SCROLL_STRIP 2032
