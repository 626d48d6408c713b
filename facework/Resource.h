// Facework's resources and the control numbers of its windows.
#pragma once

#define IDD_FACE_SELECT 3001
#define IDD_CAMERA_CONTROL 3002

#define IDC_FACE_SELECT_CURSOR 1010

#define IDB_FACE_SMALL_BUTTON 4009
#define IDB_FACE_LOCAL_PICTURE 4011
#define IDB_FACE_CAMERA 4012

// The camera dialog.
#define IDC_CAMERA_PICTURE 2005
#define IDC_CAMERA_STATUS 2008
#define IDC_CAMERA_RETAKE 2010
#define IDC_CAMERA_TAKE 2012
#define IDC_CAMERA_WINDOW 100

// The face picker's grid.
#define IDC_FACE_SELECT_WND 100

// The custom face page.
#define IDC_FACE_TURN_LEFT 100
#define IDC_FACE_TURN_RIGHT 101
#define IDC_FACE_SHOW_VLINE 102
#define IDC_FACE_LOAD_PICTURE 103
#define IDC_FACE_CAMERA 104
#define IDC_FACE_IMAGE_EDITOR 200
