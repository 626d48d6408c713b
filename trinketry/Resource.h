// The numbered resources of this library (resources/trinketry/resources.txt).
#pragma once

// The loudspeaker dialog.
#define IDD_TRUMPET_ITEM 8098
#define IDC_TRUMPET_CONTENT 8013
#define IDC_TRUMPET_NOTE 8019
#define IDC_TRUMPET_SMALL 2013
#define IDC_TRUMPET_BIG 2014
#define IDC_TRUMPET_EXPRESSION 1047
#define IDC_TRUMPET_COLOR 1049
#define IDB_TRUMPET_COLOR 2016
#define IDB_TRUMPET_EXPRESSION 2017

// The prop bar and the buy dialog.
