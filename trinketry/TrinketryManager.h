// The process's props: one item per prop ID the servers have announced, created on demand from
// the server's record and kept for the life of the process. The first manager constructed is the
// process's instance.
#pragma once

#include "TrinketryItem.h"

#include <windows.h>

#include <map>

class CTrinketryManager {
 public:
  CTrinketryManager();
  ~CTrinketryManager();
  CTrinketryManager(const CTrinketryManager&) = delete;
  CTrinketryManager& operator=(const CTrinketryManager&) = delete;

  // Creates the item of the record's prop ID, or refreshes it with the record. Null for an
  // unknown ID (nothing created) and for the loudspeakers, which are reached only through the
  // loudspeaker dialog (their item is kept all the same).
  CTrinketryItem* CreatePropertyItem(tagPropertyInfo& PropertyInfo);
  // The item of a prop ID created before, or null.
  CTrinketryItem* GetPropertyItem(WORD wPropertyID);

  static CTrinketryManager* GetInstance() { return m_pTrinketryManager; }

 protected:
  std::map<WORD, CTrinketryItem*> m_PropertyItemMap;
  static CTrinketryManager* m_pTrinketryManager;

 private:
  // A new item of the class of a prop ID, or null for an unknown ID or a failed allocation.
  static CTrinketryItem* NewPropertyItem(WORD wPropertyID);
};
