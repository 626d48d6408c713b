// The numbered resources of this library (resources/panekit/resources.txt).
#pragma once

// Dialog templates.
#define IDD_PASSWORD_KEYBOARD 388
#define IDD_INSURE_MAIN 424
#define IDD_INFORMATION 2000
#define IDD_BROWSER 2007
#define IDD_EXPRESSION 3009
#define IDD_INSURE_SAVE_TAKE 3010

// Bitmaps.
#define IDB_KEYBOARD_BUTTON 2008
#define IDB_KEYBOARD_CLOSE 2009
#define IDB_KEYBOARD_ITEM 2010
#define IDB_KEYBOARD_FUNCTION 2011
#define IDB_KEYBOARD_BACK 2012
#define IDB_KEYBOARD_BACKGROUND 2013
#define IDB_INSURE_REFRESH 2020
#define IDB_TRUMPET 2022
#define IDB_TYPHON 2023
#define IDB_AFFICHE 3017
#define IDB_PROMPT 3018
#define IDB_SYSTEM 3019
#define IDB_CHAT_CONTROL_BACK 2004
#define IDB_CHAT_CONTROL_MENU 2005
#define IDB_CHAT_CONTROL_CLOSE 2006
#define IDB_USER_STATUS 3013

// Cursors: the hand over emoticons and over the soft keyboard's keys.
#define IDC_EXPRESSION_HAND 3010
#define IDC_KEYBOARD_HAND IDC_EXPRESSION_HAND

// Controls of the bank dialogs.
#define IDC_INSURE_TAB 2001
#define IDC_INSURE_REFRESH 2002
#define IDC_INSURE_AMOUNT 1039
#define IDC_INSURE_CAPITAL 2000
#define IDC_INSURE_PASSWORD 1059
#define IDC_INSURE_TAKE 1017
#define IDC_INSURE_SAVE 1018
#define IDC_INSURE_FORGET 2003

// Controls of the password control.
#define IDC_PASSWORD_KEYBOARD 100
#define IDC_PASSWORD_EDIT 200
