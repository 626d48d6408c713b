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
#define IDC_PROPERTY_HAND 2006       // cursor over a prop icon
#define IDB_ROOM_BAR_LEFT 2014       // scroll buttons of a room's bar (five frames)
#define IDB_ROOM_BAR_RIGHT 2015
#define IDB_TABLE_BAR_LEFT 2018      // and of a table's bar
#define IDB_TABLE_BAR_RIGHT 2019
#define PNG_HOVER_FRAME TEXT("HOVER_FRAME")        // around the hovered icon
#define PNG_PROPERTY_FRAME TEXT("PROPERTY_FRAME")  // around the buy dialog's picture
#define IDD_PROPERTY_BUY 2008
#define IDC_BUY_NICKNAME 2000   // receiver's nickname
#define IDC_BUY_COUNT 2005      // how many units
#define IDC_BUY_NAME 2007       // the prop's name
#define IDC_BUY_DESCRIBE 2008   // its description
#define IDC_BUY_PRICE 2009      // price line, or the day's free uses
#define IDC_BUY_CARRIED 2010    // pay with the carried beans (hidden)
#define IDC_BUY_INSURE 2011     // pay from the bank
#define IDC_BUY_AFFORDABLE 2012 // how many the bank pays for
#define IDC_BUY_NAME_LABEL 2015
#define IDC_BUY_PRICE_LABEL 2016
#define IDC_BUY_UNIT 2017
