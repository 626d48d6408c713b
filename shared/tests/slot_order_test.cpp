// Game programs and other libraries call these interfaces through their virtual tables, so the
// position of every operation is part of the contract: a declaration moved in a header moves
// the slot and breaks every caller built before. Each operation is checked at its slot.
#include "IClientKernel.h"
#include "IClientUserItem.h"
#include "ICrosslink.h"
#include "IGameLevel.h"
#include "IUserInformation.h"
#include "IUserManager.h"
#include "IUserOrder.h"
#include "Wirecore.h"

#include "SlotOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace slot_order;

// Slots count from 0. Release and QueryInterface take 0 and 1, so an interface's own operations
// can begin at 2 at the earliest, as the lists below show.
TEST(SlotOrder, UnknownExComesFirstInEveryInterface) {
  // The base is checked by itself, then one of its operations is checked through each of two
  // derived interfaces.
  ExpectSlots({At("Release", 0, &IUnknownEx::Release), At("QueryInterface", 1, &IUnknownEx::QueryInterface),
               At("IClientUserItem::Release", 0, &IClientUserItem::Release),
               At("ICrosslink::QueryInterface", 1, &ICrosslink::QueryInterface)});
}

// The list names each slot from 2 to 46 once. An operation put in at slot 10 would push GetGameID
// to 11 and everything after it along, while one with a new name added behind SetUserNoteInfo
// would take 47 and move nothing listed here.
TEST(SlotOrder, ClientUserItem) {
  using I = IClientUserItem;
  // None of these entries spells out a signature, unlike the casts for overloads in later tests.
  // They state a position alone, so a changed parameter list has to be noticed by other means.
  ExpectSlots({
      At("GetImportOrder", 2, &I::GetImportOrder),       At("GetUserInfo", 3, &I::GetUserInfo),
      At("GetCustomFaceInfo", 4, &I::GetCustomFaceInfo), At("GetExtraData", 5, &I::GetExtraData),
      At("GetFaceID", 6, &I::GetFaceID),                 At("GetCustomID", 7, &I::GetCustomID),
      At("GetGender", 8, &I::GetGender),                 At("GetUserID", 9, &I::GetUserID),
      At("GetGameID", 10, &I::GetGameID),                At("GetGroupID", 11, &I::GetGroupID),
      At("GetNickName", 12, &I::GetNickName),            At("GetGroupName", 13, &I::GetGroupName),
      At("GetUnderWrite", 14, &I::GetUnderWrite),        At("GetUserField196", 15, &I::GetUserField196),
      At("GetUserExperience", 16, &I::GetUserExperience), At("GetUserField204", 17, &I::GetUserField204),
      At("GetMemberOrder", 18, &I::GetMemberOrder),      At("GetMasterOrder", 19, &I::GetMasterOrder),
      At("GetUserField236", 20, &I::GetUserField236),    At("GetVipLevel", 21, &I::GetVipLevel),
      At("GetUserField272", 22, &I::GetUserField272),    At("GetUserRight", 23, &I::GetUserRight),
      At("GetMasterRight", 24, &I::GetMasterRight),      At("GetTableID", 25, &I::GetTableID),
      At("GetChairID", 26, &I::GetChairID),              At("GetUserStatus", 27, &I::GetUserStatus),
      At("GetUserScore", 28, &I::GetUserScore),          At("GetUserField144", 29, &I::GetUserField144),
      At("GetUserInsure", 30, &I::GetUserInsure),        At("GetUserField160", 31, &I::GetUserField160),
      At("GetUserField168", 32, &I::GetUserField168),    At("GetUserField176", 33, &I::GetUserField176),
      At("GetUserWinCount", 34, &I::GetUserWinCount),    At("GetUserLostCount", 35, &I::GetUserLostCount),
      At("GetUserDrawCount", 36, &I::GetUserDrawCount),  At("GetUserFleeCount", 37, &I::GetUserFleeCount),
      At("GetUserPlayCount", 38, &I::GetUserPlayCount),  At("GetUserWinRate", 39, &I::GetUserWinRate),
      At("GetUserLostRate", 40, &I::GetUserLostRate),    At("GetUserDrawRate", 41, &I::GetUserDrawRate),
      At("GetUserFleeRate", 42, &I::GetUserFleeRate),    At("GetUserCompanion", 43, &I::GetUserCompanion),
      At("SetUserCompanion", 44, &I::SetUserCompanion),  At("GetUserNoteInfo", 45, &I::GetUserNoteInfo),
      At("SetUserNoteInfo", 46, &I::SetUserNoteInfo),
  });
}

// The two managers share many operation names but not their positions: DeleteUserItem is at 4 in
// the plaza's and at 5 in the game's. The labels therefore carry "plaza" or "game", and a pointer
// to one interface cannot stand in for the other.
TEST(SlotOrder, UserManagersAndTheirSink) {
  using P = IPlazaUserManager;
  // Slots 2 to 14 are listed without a gap. SetUserInformation comes ahead of the sink here and
  // has no counterpart in the game list.
  ExpectSlots({
      At("plaza SetUserInformation", 2, &P::SetUserInformation),
      At("plaza SetUserManagerSink", 3, &P::SetUserManagerSink),
      At("plaza DeleteUserItem", 4, &P::DeleteUserItem),
      At("plaza ActiveUserItem", 5, &P::ActiveUserItem),
      At("plaza UpdateUserItemScore", 6, &P::UpdateUserItemScore),
      At("plaza UpdateUserItemStatus", 7, &P::UpdateUserItemStatus),
      At("plaza UpdateUserItemAttrib", 8, &P::UpdateUserItemAttrib),
      At("plaza UpdateUserCustomFace", 9, &P::UpdateUserCustomFace),
      At("plaza EnumUserItem", 10, &P::EnumUserItem),
      At("plaza SearchUserByUserID", 11, &P::SearchUserByUserID),
      At("plaza SearchUserByGameID", 12, &P::SearchUserByGameID),
      At("plaza SearchUserByNickName", 13, &P::SearchUserByNickName),
      At("plaza GetActiveUserCount", 14, &P::GetActiveUserCount),
  });
  using G = IGameUserManager;
  // Up to UpdateUserCustomFace the shared operations sit one slot later than in the plaza list.
  // From the searches on they sit two later, because GetTableUserItem and EnumLookonUserItem take
  // the place of the single EnumUserItem: SearchUserByUserID goes from 11 to 13.
  ExpectSlots({
      At("game SetUserManagerSink", 2, &G::SetUserManagerSink),
      At("game GetUserManagerSink", 3, &G::GetUserManagerSink),
      At("game ResetUserItem", 4, &G::ResetUserItem),
      At("game DeleteUserItem", 5, &G::DeleteUserItem),
      At("game ActiveUserItem", 6, &G::ActiveUserItem),
      At("game UpdateUserItemScore", 7, &G::UpdateUserItemScore),
      At("game UpdateUserItemStatus", 8, &G::UpdateUserItemStatus),
      At("game UpdateUserItemAttrib", 9, &G::UpdateUserItemAttrib),
      At("game UpdateUserCustomFace", 10, &G::UpdateUserCustomFace),
      At("game GetTableUserItem", 11, &G::GetTableUserItem),
      At("game EnumLookonUserItem", 12, &G::EnumLookonUserItem),
      At("game SearchUserByUserID", 13, &G::SearchUserByUserID),
      At("game SearchUserByGameID", 14, &G::SearchUserByGameID),
      At("game SearchUserByNickName", 15, &G::SearchUserByNickName),
  });
  using S = IUserManagerSink;
  // The name OnUserItemUpdate alone stands for three functions, so a cast to the exact type picks
  // each. Their order matters: if two of them changed places, a caller built before would hand a
  // tagUserStatus to code that reads a tagUserAttrib.
  ExpectSlots({
      At("OnUserItemActive", 2, &S::OnUserItemActive),
      At("OnUserItemDelete", 3, &S::OnUserItemDelete),
      At("OnUserFaceUpdate", 4, &S::OnUserFaceUpdate),
      At("OnUserItemUpdate(attrib)", 5,
         static_cast<void (S::*)(IClientUserItem*, const tagUserAttrib&)>(&S::OnUserItemUpdate)),
      At("OnUserItemUpdate(status)", 6,
         static_cast<void (S::*)(IClientUserItem*, const tagUserStatus&)>(&S::OnUserItemUpdate)),
      At("OnUserItemUpdate(score)", 7,
         static_cast<void (S::*)(IClientUserItem*, const tagUserScore&)>(&S::OnUserItemUpdate)),
  });
}

// IGameLevelParser and IGameLevelName have four operation names in common at different slots, so
// the entries of the second carry "name" in their labels.
TEST(SlotOrder, LevelsOrdersAndTasks) {
  using L = IGameLevelParser;
  // The user form of GetLevelDescribe comes before the score form. The cast must match the whole
  // type, the LPCSTR result included, so a change to either signature stops the compilation here.
  ExpectSlots({
      At("GetKindName", 2, &L::GetKindName),
      At("SetKindName", 3, &L::SetKindName),
      At("GetLevelDescribe(user)", 4, static_cast<LPCSTR (L::*)(IClientUserItem*)>(&L::GetLevelDescribe)),
      At("GetLevelDescribe(score)", 5, static_cast<LPCSTR (L::*)(LONGLONG)>(&L::GetLevelDescribe)),
      At("GetGameLevelItem", 6, &L::GetGameLevelItem),
      At("SetGameLevelItem", 7, &L::SetGameLevelItem),
      At("LoadGameLevelItem", 8, &L::LoadGameLevelItem),
      At("GetGameLevel", 9, &L::GetGameLevel),
  });
  using N = IGameLevelName;
  // The kind name's setter is at 2 and its getter at 3, the reverse of the parser above. A caller
  // that took one interface for the other would reach the setter when it asks for the name.
  ExpectSlots({
      At("name SetKindName", 2, &N::SetKindName),         At("name GetKindName", 3, &N::GetKindName),
      At("InsertGameLevel", 4, &N::InsertGameLevel),      At("ClearGameLevel", 5, &N::ClearGameLevel),
      At("GetUserLevel", 6, &N::GetUserLevel),            At("GetLevelIndex", 7, &N::GetLevelIndex),
      At("GetLevelName", 8, &N::GetLevelName),            At("GetLevelUpRatio", 9, &N::GetLevelUpRatio),
      At("GetLevelCount", 10, &N::GetLevelCount),         At("name SetGameLevelItem", 11, &N::SetGameLevelItem),
      At("name GetGameLevelItem", 12, &N::GetGameLevelItem),
  });
  using O = IUserOrderParser;
  // Member and master operations alternate, member first, in the pairs 2 and 3, 4 and 5, 6 and 7,
  // 8 and 9. A swap within a pair would answer a question about one kind of order with the other.
  ExpectSlots({
      At("GetMemberParserItemCount", 2, &O::GetMemberParserItemCount),
      At("GetMasterParserItemCount", 3, &O::GetMasterParserItemCount),
      At("SetMemberParser", 4, &O::SetMemberParser),
      At("SetMasterParser", 5, &O::SetMasterParser),
      At("GetMemberDescribe", 6, &O::GetMemberDescribe),
      At("GetMasterDescribe", 7, &O::GetMasterDescribe),
      At("GetMemberParser", 8, &O::GetMemberParser),
      At("GetMasterParser", 9, &O::GetMasterParser),
  });
  using T = IUserGameTask;
  // The slots run from 2 to 14 without a gap, so the last entries also guard the number of
  // operations before them: one more ahead of SetServerTask would move it from 12 to 13.
  ExpectSlots({
      At("GetFullPlateTask", 2, &T::GetFullPlateTask),
      At("GetFullPlateTaskOperation", 3, &T::GetFullPlateTaskOperation),
      At("SetUserFullPlateActiveSucc", 4, &T::SetUserFullPlateActiveSucc),
      At("SetUserDoFullPlateOnceInfo", 5, &T::SetUserDoFullPlateOnceInfo),
      At("SetUserTaskOver", 6, &T::SetUserTaskOver),
      At("SetSpecifyFullPlateTimeOut", 7, &T::SetSpecifyFullPlateTimeOut),
      At("SetUserNextContinueTask", 8, &T::SetUserNextContinueTask),
      At("SetUserAllTask", 9, &T::SetUserAllTask),
      At("SetNewFullPlateTask", 10, &T::SetNewFullPlateTask),
      At("ClearAllTask", 11, &T::ClearAllTask),
      At("SetServerTask", 12, &T::SetServerTask),
      At("IsHaveServerTask", 13, &T::IsHaveServerTask),
      At("ClearServerTask", 14, &T::ClearServerTask),
  });
}

// The store and the sink it reports to are separate interfaces, each with its own count from 2.
TEST(SlotOrder, FriendsStoreAndItsSink) {
  using F = IUserInformation;
  // A virtual table holds positions and no names. The spelling EmunCompanionInfo therefore matters
  // to source code alone, while callers already built depend on its slot, 4.
  ExpectSlots({
      At("LoadInformation", 2, &F::LoadInformation),
      At("SetUserCompanionSink", 3, &F::SetUserCompanionSink),
      At("EmunCompanionInfo", 4, &F::EmunCompanionInfo),
      At("SearchCompanionInfo", 5, &F::SearchCompanionInfo),
      At("InsertCompanionInfo", 6, &F::InsertCompanionInfo),
  });
  using C = IUserCompanionSink;
  // Slot 3 is not named in this list but must stay occupied: without it OnCompanionUpdate would
  // move from 4 to 3.
  ExpectSlots({At("OnCompanionInsert", 2, &C::OnCompanionInsert), At("OnCompanionUpdate", 4, &C::OnCompanionUpdate)});
}

// Three interfaces are checked together: the link, its sink and the trade sink. Slot 2 appears
// three times because each has its own table.
TEST(SlotOrder, GameLink) {
  using L = ICrosslink;
  using SendWithData = bool (L::*)(HWND, WORD, WORD, void*, WORD);
  // SendData with a body is at 6 and the form without one at 7. A caller that landed on 6 with the
  // arguments meant for 7 would make the body form read a pointer and a size that were never
  // passed.
  ExpectSlots({
      At("GetCrosslinkWnd", 2, &L::GetCrosslinkWnd),
      At("SetCrosslinkSink", 3, &L::SetCrosslinkSink),
      At("InitializeLink", 4, &L::InitializeLink),
      At("UnInitializeLink", 5, &L::UnInitializeLink),
      At("SendData(data)", 6, static_cast<SendWithData>(&L::SendData)),
      At("SendData(head)", 7, static_cast<bool (L::*)(HWND, WORD, WORD)>(&L::SendData)),
      At("SendCommand", 8, &L::SendCommand),
      At("OnEventProcessData", 2, &ICrosslinkSink::OnEventProcessData),
      At("OnProcessCommand", 2, &IProcessTradeSink::OnProcessCommand),
      At("OnProcessData", 3, &IProcessTradeSink::OnProcessData),
  });
}

// These lists have gaps, as from 4 to 6 and from 6 to 10. The slots between still count: an
// operation removed there would move every later entry down by one.
TEST(SlotOrder, NetworkComponent) {
  using S = ITCPSocket;
  // The casts choose one form of Connect, the one taking a DWORD and a WORD, and tell the two
  // forms of SendData apart. The sink and ITQNetwork are separate tables, so their low slots do
  // not clash with those of the socket.
  ExpectSlots({
      At("SetTCPSocketSink", 4, &S::SetTCPSocketSink),
      At("GetSocketStatus", 6, &S::GetSocketStatus),
      At("SetProxyServerInfo", 10, &S::SetProxyServerInfo),
      At("CloseSocket", 11, &S::CloseSocket),
      At("Connect(address)", 13, static_cast<BYTE (S::*)(DWORD, WORD)>(&S::Connect)),
      At("SendData(body)", 14, static_cast<bool (S::*)(WORD, WORD, VOID*, WORD)>(&S::SendData)),
      At("SendData(head)", 15, static_cast<bool (S::*)(WORD, WORD)>(&S::SendData)),
      At("OnEventTCPSocketLink", 2, &ITCPSocketSink::OnEventTCPSocketLink),
      At("OnEventTCPSocketShut", 3, &ITCPSocketSink::OnEventTCPSocketShut),
      At("OnEventTCPSocketRead", 4, &ITCPSocketSink::OnEventTCPSocketRead),
      At("ProxyServerTesting", 5, &ITQNetwork::ProxyServerTesting),
  });
}

// Slots 2 to 42 are all listed, so an insertion anywhere among them shows up in each entry behind
// it.
TEST(SlotOrder, ClientKernel) {
  using K = IClientKernel;
  using SendWithData = bool (K::*)(WORD, WORD, void*, WORD);
  using SendHead = bool (K::*)(WORD, WORD);
  // SendSocketData and SendProcessData have the same two signatures, which is why one pair of
  // aliases serves both. Should the pairs at 26 and 28 change places, callers already built would
  // run without a type error and send their data down the wrong path.
  ExpectSlots({
      At("InitClientKernel", 2, &K::InitClientKernel),           At("AddUserEventSink", 3, &K::AddUserEventSink),
      At("SetStringMessage", 4, &K::SetStringMessage),           At("SetClientKernelSink", 5, &K::SetClientKernelSink),
      At("SetClientPropertySink", 6, &K::SetClientPropertySink), At("SetGameAttribute", 7, &K::SetGameAttribute),
      At("ConnectLobbyLink", 8, &K::ConnectLobbyLink),           At("CloseLobbyLink", 9, &K::CloseLobbyLink),
      At("GetUserAttribute", 10, &K::GetUserAttribute),          At("GetGameAttribute", 11, &K::GetGameAttribute),
      At("GetServerAttribute", 12, &K::GetServerAttribute),      At("IsSingleMode", 13, &K::IsSingleMode),
      At("IsLookonMode", 14, &K::IsLookonMode),                  At("IsAllowLookon", 15, &K::IsAllowLookon),
      At("IsServiceReady", 16, &K::IsServiceReady),              At("GetGameStatus", 17, &K::GetGameStatus),
      At("SetGameStatus", 18, &K::SetGameStatus),                At("GetMeChairID", 19, &K::GetMeChairID),
      At("GetMeUserItem", 20, &K::GetMeUserItem),                At("GetTableUserItem", 21, &K::GetTableUserItem),
      At("SearchTableUserItem", 22, &K::SearchTableUserItem),    At("SearchUserByGameID", 23, &K::SearchUserByGameID),
      At("SearchUserByNickName", 24, &K::SearchUserByNickName),  At("EnumLookonUserItem", 25, &K::EnumLookonUserItem),
      At("SendSocketData(data)", 26, static_cast<SendWithData>(&K::SendSocketData)),
      At("SendSocketData(head)", 27, static_cast<SendHead>(&K::SendSocketData)),
      At("SendProcessData(data)", 28, static_cast<SendWithData>(&K::SendProcessData)),
      At("SendProcessData(head)", 29, static_cast<SendHead>(&K::SendProcessData)),
      At("SendProcessCommand", 30, &K::SendProcessCommand),      At("SendUserReady", 31, &K::SendUserReady),
      At("SendUserLookon", 32, &K::SendUserLookon),              At("SendUserExpression", 33, &K::SendUserExpression),
      At("SendUserChatMessage", 34, &K::SendUserChatMessage),    At("ActiveTableside", 35, &K::ActiveTableside),
      At("SwitchViewChairID", 36, &K::SwitchViewChairID),        At("GetClockID", 37, &K::GetClockID),
      At("GetClockChairID", 38, &K::GetClockChairID),            At("KillGameClock", 39, &K::KillGameClock),
      At("SetGameClock", 40, &K::SetGameClock),                  At("GetStringMessage", 41, &K::GetStringMessage),
      At("OnGameOptionChange", 42, &K::OnGameOptionChange),
  });
}

// Five operations are checked, and their slots fix the number of those in between:
// InsertUserTyphon stays at 18 only while slots 11 to 17 remain filled.
TEST(SlotOrder, ChatLogWriting) {
  using M = IStringMessage;
  // The two forms of InsertCustomString differ by a last COLORREF, and the longer one comes first,
  // at 9. A call with two arguments that reached it would have it read a back colour nobody
  // passed.
  ExpectSlots({
      At("InsertUserEnter", 2, &M::InsertUserEnter),
      At("InsertSystemString", 6, &M::InsertSystemString),
      At("InsertCustomString(back colour)", 9, static_cast<bool (M::*)(LPCTSTR, COLORREF, COLORREF)>(&M::InsertCustomString)),
      At("InsertCustomString", 10, static_cast<bool (M::*)(LPCTSTR, COLORREF)>(&M::InsertCustomString)),
      At("InsertUserTyphon", 18, &M::InsertUserTyphon),
  });
}

}  // namespace
