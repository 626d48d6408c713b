// The lobby, the game frame and other libraries call Facework's components through their virtual
// tables: each operation is checked at its slot.
#include "CustomFaceManager.h"
#include "FaceItemControl.h"
#include "FaceSelectControl.h"
#include "ImageEditorControl.h"

#include "SlotOrder.h"

using namespace slot_order;

namespace {

// The four aliases pick one overload each, as the address of an overloaded function is ambiguous
// without a cast. Custom faces are told from system faces by the last parameter alone, DWORD[]
// against WORD.
TEST(FaceworkSlotOrder, FaceItemControl) {
  using I = IFaceItemControl;
  using Custom = void (I::*)(CDC*, int, int, DWORD[]);
  using System = void (I::*)(CDC*, int, int, WORD);
  using CustomStretched = void (I::*)(CDC*, int, int, int, int, DWORD[]);
  using SystemStretched = void (I::*)(CDC*, int, int, int, int, WORD);
  // Slots 0 to 13 are covered without a gap. Each drawing group takes four in the same order,
  // stretched before plain and custom before system: 6 to 9 for DrawFaceNormal, 10 to 13 for
  // DrawFaceOffLine.
  ExpectSlots({
      At("Release", 0, &I::Release),
      At("QueryInterface", 1, &I::QueryInterface),
      At("GetFaceCount", 2, &I::GetFaceCount),
      At("GetFaceItemSize", 3, &I::GetFaceItemSize),
      At("GetAvatarResource", 4, &I::GetAvatarResource),
      At("DrawFaceItemFrame", 5, &I::DrawFaceItemFrame),
      At("DrawFaceNormal custom stretched", 6, static_cast<CustomStretched>(&I::DrawFaceNormal)),
      At("DrawFaceNormal system stretched", 7, static_cast<SystemStretched>(&I::DrawFaceNormal)),
      At("DrawFaceNormal custom", 8, static_cast<Custom>(&I::DrawFaceNormal)),
      At("DrawFaceNormal system", 9, static_cast<System>(&I::DrawFaceNormal)),
      At("DrawFaceOffLine custom stretched", 10, static_cast<CustomStretched>(&I::DrawFaceOffLine)),
      At("DrawFaceOffLine system stretched", 11, static_cast<SystemStretched>(&I::DrawFaceOffLine)),
      At("DrawFaceOffLine custom", 12, static_cast<Custom>(&I::DrawFaceOffLine)),
      At("DrawFaceOffLine system", 13, static_cast<System>(&I::DrawFaceOffLine)),
  });
}

// Slots count from the start of each interface's own table, which is why 2 and 3 occur twice in
// one list.
TEST(FaceworkSlotOrder, CustomFaceManagerAndItsEvent) {
  using M = ICustomFaceManager;
  // The two LoadUserCustomFace overloads differ only by the tagCustomFaceInfo reference, so
  // swapping their slots would make a caller pass the wrong arguments.
  ExpectSlots({
      At("SetCustomFaceEvent", 2, &M::SetCustomFaceEvent),
      At("LoadUserCustomFace from the cache", 3,
         static_cast<bool (M::*)(DWORD, DWORD, tagCustomFaceInfo&)>(&M::LoadUserCustomFace)),
      At("LoadUserCustomFace from the web", 4, static_cast<bool (M::*)(DWORD, DWORD)>(&M::LoadUserCustomFace)),
      At("SaveUserCustomFace", 5, &M::SaveUserCustomFace),
      At("OnEventSystemFace", 2, &ICustomFaceEvent::OnEventSystemFace),
      At("OnEventCustomFace", 3, &ICustomFaceEvent::OnEventCustomFace),
  });
}

TEST(FaceworkSlotOrder, FaceSelectControl) {
  using I = IFaceSelectControl;
  // Both event interfaces have their only checked function at slot 0, unlike ICustomFaceEvent,
  // whose first checked one is at 2. A virtual function put ahead of any of these would shift it.
  ExpectSlots({
      At("SetAllowItemFull", 2, &I::SetAllowItemFull),
      At("SetAllowItemCount", 3, &I::SetAllowItemCount),
      At("SelectFaceItem", 4, &I::SelectFaceItem),
      At("OnEventFaceSelect", 0, &IFaceItemSelectEvent::OnEventFaceSelect),
      At("OnEventImageChange", 0, &IImageEditorEvent::OnEventImageChange),
  });
}

}  // namespace
