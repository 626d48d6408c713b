// Camlink's resource numbers and the seat window's child and command IDs.
#pragma once

// Seat window backgrounds (also its size) and the pictures shown without video.
#define IDB_VIDEO_BACK 2001
#define IDB_VIDEO_NULL 2002
#define IDB_VIDEO_BACK_SMALL 2003
#define IDB_VIDEO_NULL_SMALL 2004

// Button strips, normal size.
#define IDB_BT_FLOWER 2005
#define IDB_BT_USER_INFO 2007
#define IDB_BT_CLONE 2008
#define IDB_BT_VIDEO 2009
#define IDB_BT_AUDIO 2010
#define IDB_BT_VIDEO_OFF 2016
#define IDB_BT_AUDIO_OFF 2017

// Button strips, small size.
#define IDB_BT_FLOWER_SMALL 2011
#define IDB_BT_USER_INFO_SMALL 2012
#define IDB_BT_CLONE_SMALL 2013
#define IDB_BT_VIDEO_SMALL 2014
#define IDB_BT_AUDIO_SMALL 2015
#define IDB_BT_VIDEO_OFF_SMALL 2018
#define IDB_BT_AUDIO_OFF_SMALL 2019

// The voice meter's groove and bar.
#define IDB_VOLUME_BACK 2024
#define IDB_VOLUME_BAR 2025
#define IDB_VOLUME_BACK_SMALL 2026
#define IDB_VOLUME_BAR_SMALL 2027

// The enlarged view.
#define IDD_VIDEO_CLONE 2028
#define IDI_VIDEO_CLONE 2029

// The seat window's buttons.
#define IDC_BT_FLOWER 103
#define IDC_BT_VIDEO 104
#define IDC_BT_AUDIO 105
#define IDC_BT_CLONE 106
#define IDC_BT_USER_INFO 107

// The information menu's command.
#define IDM_COPY_USER_NAME 1124
