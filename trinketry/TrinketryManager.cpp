/*
 * Turns a server's prop record into an item of the matching class and owns that item until the
 * manager is destroyed. A record first looks for an existing item by ID; if there is none, the
 * maker table creates one, which is stored in the map before it is refreshed.
 */
#include "TrinketryManager.h"

#include "TrinketryCard.h"
#include "TrinketryGift.h"

#include <new>

CTrinketryManager* CTrinketryManager::m_pTrinketryManager = nullptr;

CTrinketryManager::CTrinketryManager() {
  // A manager constructed while another is registered works on its own map but is not returned by
  // GetInstance.
  if (m_pTrinketryManager == nullptr) m_pTrinketryManager = this;
}

CTrinketryManager::~CTrinketryManager() {
  // Item pointers handed out earlier dangle from here on.
  for (auto& [wPropertyID, pItem] : m_PropertyItemMap) delete pItem;
  m_PropertyItemMap.clear();
  if (m_pTrinketryManager == this) m_pTrinketryManager = nullptr;
}

namespace {

template <class Item>
CTrinketryItem* NewItem() {
  // A failed allocation gives null instead of an exception, and CreatePropertyItem then stores
  // nothing.
  return new (std::nothrow) Item();
}

// The class of each prop ID, from 1.
using ItemMaker = CTrinketryItem* (*)();
// The position is the ID minus one: ID 5 takes entry 4, the beer. Inserting a class in the middle
// would shift all later IDs.
constexpr ItemMaker kItemMakers[] = {
    NewItem<CTrinketryCar>,           NewItem<CTrinketryEgg>,            NewItem<CTrinketryClap>,
    NewItem<CTrinketryKiss>,          NewItem<CTrinketryBeer>,           NewItem<CTrinketryCake>,
    NewItem<CTrinketryRing>,          NewItem<CTrinketryBeat>,           NewItem<CTrinketryBomb>,
    NewItem<CTrinketrySmoke>,         NewItem<CTrinketryVilla>,          NewItem<CTrinketryBrick>,
    NewItem<CTrinketryFlower>,        NewItem<CTrinketryTwoScoreCard>,   NewItem<CTrinketryFourScoreCard>,
    NewItem<CTrinketryScoreClear>,    NewItem<CTrinketryEscapeClear>,    NewItem<CTrinketryTrumpet>,
    NewItem<CTrinketryTyphon>,        NewItem<CTrinketryGuardKickCard>,  NewItem<CTrinketryPossess>,
    NewItem<CTrinketryWhiteRingCard>, NewItem<CTrinketryYellowRingCard>, NewItem<CTrinketryBlueRingCard>,
    NewItem<CTrinketryRedRingCard>,   NewItem<CTrinketryVipRoomCard>,
};
static_assert(std::size(kItemMakers) == 26);

}  // namespace

CTrinketryItem* CTrinketryManager::NewPropertyItem(WORD wPropertyID) {
  // ID 0 must be refused too, as it would index before the table.
  if (wPropertyID < 1 || wPropertyID > std::size(kItemMakers)) return nullptr;
  return kItemMakers[wPropertyID - 1]();
}

CTrinketryItem* CTrinketryManager::CreatePropertyItem(tagPropertyInfo& PropertyInfo) {
  CTrinketryItem* pItem = GetPropertyItem(PropertyInfo.wPropertyID);
  if (pItem == nullptr) {
    pItem = NewPropertyItem(PropertyInfo.wPropertyID);
    if (pItem == nullptr) return nullptr;
    m_PropertyItemMap[PropertyInfo.wPropertyID] = pItem;
  }
  pItem->SetPropertyInfo(PropertyInfo);
  // Tested after storing and refreshing, so GetPropertyItem finds the item although null is
  // returned here.
  if (PropertyInfo.wPropertyID == PROPERTY_ID_TRUMPET || PropertyInfo.wPropertyID == PROPERTY_ID_TYPHON) return nullptr;
  return pItem;
}

CTrinketryItem* CTrinketryManager::GetPropertyItem(WORD wPropertyID) {
  const auto found = m_PropertyItemMap.find(wPropertyID);
  return found == m_PropertyItemMap.end() ? nullptr : found->second;
}
