// The thirteen gifts: thrown at another player, each plays its animation at the receiver's face
// and announces itself in the chat.
#pragma once

#include "TrinketryItem.h"

// Like its siblings in this header, the class adds no data: the records live in CTrinketryItem,
// and what sets one gift apart is its constructor and two overrides. Its prop ID is 1 because
// NewItem<CTrinketryCar> comes first in the manager's kItemMakers table. The order of that table
// decides which ID creates which class; the order of this header has no effect.
class CTrinketryCar : public CTrinketryItem {
 public:
  // Takes no arguments because the manager's NewItem template creates every class with a plain
  // Item().
  CTrinketryCar();
  // Pure virtual in the base, so a gift without this override could not be instantiated by the
  // manager's table.
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  // The buffer needs room for all PROPERTY_NOTIFY_LENGTH bytes however short the text is, since
  // the rest is zero-filled. Without this override the base would hand the buffer back unchanged.
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 2, the second entry of kItemMakers.
class CTrinketryEgg : public CTrinketryItem {
 public:
  CTrinketryEgg();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 3.
class CTrinketryClap : public CTrinketryItem {
 public:
  CTrinketryClap();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 4.
class CTrinketryKiss : public CTrinketryItem {
 public:
  CTrinketryKiss();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 5, which the buy dialog tests use as their usual example with the unit "个".
class CTrinketryBeer : public CTrinketryItem {
 public:
  CTrinketryBeer();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 6.
class CTrinketryCake : public CTrinketryItem {
 public:
  CTrinketryCake();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 7.
class CTrinketryRing : public CTrinketryItem {
 public:
  CTrinketryRing();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 8.
class CTrinketryBeat : public CTrinketryItem {
 public:
  CTrinketryBeat();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 9.
class CTrinketryBomb : public CTrinketryItem {
 public:
  CTrinketryBomb();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 10.
class CTrinketrySmoke : public CTrinketryItem {
 public:
  CTrinketrySmoke();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 11.
class CTrinketryVilla : public CTrinketryItem {
 public:
  CTrinketryVilla();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 12.
class CTrinketryBrick : public CTrinketryItem {
 public:
  CTrinketryBrick();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};

// Created for prop ID 13, the last gift; ID 14 already belongs to a score card.
class CTrinketryFlower : public CTrinketryItem {
 public:
  CTrinketryFlower();
  void GetImageInfo(tagPropertyImage& PropertyImage) override;
  LPCTSTR GetNotifyMessage(LPCTSTR pszSourceName, LPCTSTR pszTargetName, WORD wItemCount,
                           LPTSTR pszNotifyMessage) override;
};
