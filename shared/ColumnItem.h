// A column of the user list as the game server describes it: width, the user value it shows
// (its data ID) and its title. Rooms pass the records on to the list and to the game unchanged.
#pragma once

#include <windows.h>

#include <cstddef>

#define MAX_COLUMN 32
#define COLUMN_TITLE_LEN 16

struct tagColumnItem {
  WORD wColumnWidth;
  BYTE cbDataDescribe;
  BYTE cbReserved3;
  char szColumnName[COLUMN_TITLE_LEN];
};
static_assert(sizeof(tagColumnItem) == 20);
static_assert(offsetof(tagColumnItem, cbDataDescribe) == 2 && offsetof(tagColumnItem, szColumnName) == 4);

// The user values a column can show.
#define UD_NULL 0
#define UD_USER_ID 1
#define UD_GAME_ID 2
#define UD_UNDER_WRITE 9
#define UD_NICKNAME 11
#define UD_IMAGE_FLAG 51
#define UD_IMAGE_STATUS 53
#define UD_TABLE 101
#define UD_WIN_COUNT 200
#define UD_LOST_COUNT 201
#define UD_DRAW_COUNT 202
#define UD_FLEE_COUNT 203
#define UD_WIN_RATE 204
#define UD_LOST_RATE 205
#define UD_DRAW_RATE 206
#define UD_FLEE_RATE 207
#define UD_SCORE 210
#define UD_PLAY_COUNT 212
#define UD_EXPERIENCE 213
#define UD_LEVEL_NAME 214
