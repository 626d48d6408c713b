// The thirteen tool cards: they change the account of the buyer or of the player they are given
// to (score multipliers, clearing, protection, memberships, loudspeakers).
#pragma once

#include "TrinketryItem.h"

// Each card is its own direct subclass of CTrinketryItem, adding no fields and only two overrides,
// so callers can work through the base pointer. CTrinketryCtrl sorts items by the wPropertyType in
// their attributes, not by their C++ class, so the kind a card carries decides which of the bar's
// lists receives it.
class CTrinketryTwoScoreCard : public CTrinketryItem {
 public:
  CTrinketryTwoScoreCard();
  // Fills a struct the caller owns. CTrinketryCtrl passes one that is zeroed and takes a null
  // pszImageID to mean there is no icon to draw.
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  // The text goes into pszNotifyMessage, and no buffer length is passed with it, so the caller
  // must supply room for the whole sentence, including both names.
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryFourScoreCard : public CTrinketryItem {
 public:
  CTrinketryFourScoreCard();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  // wItemCount is a WORD, so it holds 0 to 65535; a larger count converted on the way in wraps,
  // and 65537 would arrive as 1.
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryScoreClear : public CTrinketryItem {
 public:
  CTrinketryScoreClear();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryEscapeClear : public CTrinketryItem {
 public:
  CTrinketryEscapeClear();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryTrumpet : public CTrinketryItem {
 public:
  CTrinketryTrumpet();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryTyphon : public CTrinketryItem {
 public:
  CTrinketryTyphon();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryGuardKickCard : public CTrinketryItem {
 public:
  CTrinketryGuardKickCard();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryPossess : public CTrinketryItem {
 public:
  CTrinketryPossess();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// The four ring cards are siblings rather than a chain of subclasses: a change to one does not
// reach the others, and a cast or type test for one does not match another.
class CTrinketryWhiteRingCard : public CTrinketryItem {
 public:
  CTrinketryWhiteRingCard();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryYellowRingCard : public CTrinketryItem {
 public:
  CTrinketryYellowRingCard();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryBlueRingCard : public CTrinketryItem {
 public:
  CTrinketryBlueRingCard();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryRedRingCard : public CTrinketryItem {
 public:
  CTrinketryRedRingCard();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

class CTrinketryVipRoomCard : public CTrinketryItem {
 public:
  CTrinketryVipRoomCard();
  // The override keyword ties this to the base signature, so changing the parameters in
  // CTrinketryItem stops the build here instead of quietly leaving a separate, uncalled method.
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};
