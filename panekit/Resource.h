// The numbered resources of this library (resources/panekit/resources.txt).
#pragma once

// Dialog templates.
#define IDD_EXPRESSION 3009

// Bitmaps.
#define IDB_TRUMPET 2022
#define IDB_TYPHON 2023
#define IDB_AFFICHE 3017
#define IDB_PROMPT 3018
#define IDB_SYSTEM 3019

// Cursors.
#define IDC_EXPRESSION_HAND 3010
