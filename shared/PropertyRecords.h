// The props a game server sells in a room, as it sends them in the room's prop list and as the
// room passes them on to the game program unchanged.
#pragma once

#include <windows.h>

#include <cstddef>

// The props the hosts name themselves: the loudspeakers travel in requests of their own.
constexpr WORD PROPERTY_ID_TRUMPET = 18;  // small loudspeaker
constexpr WORD PROPERTY_ID_TYPHON = 19;   // big loudspeaker

// Bits of a prop's area mask: where the prop is offered.
constexpr WORD PROPERTY_AREA_TABLE = 0x0002;
constexpr WORD PROPERTY_AREA_ROOM = 0x0004;

struct tagPropertyInfo {
  WORD wPropertyID;  // 1-26
  WORD wReserved1;   // carried as received
  WORD wIssueArea;   // PROPERTY_AREA_ bits
  WORD wReserved2;   // carried as received
  LONGLONG lPropertyPrice;  // one unit, in 桔川豆
  BYTE cbReserved[24];      // carried as received
};
static_assert(sizeof(tagPropertyInfo) == 40);
static_assert(offsetof(tagPropertyInfo, wIssueArea) == 4);
static_assert(offsetof(tagPropertyInfo, lPropertyPrice) == 8);
static_assert(offsetof(tagPropertyInfo, cbReserved) == 16);
