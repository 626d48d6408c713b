// GetIDsOfNames of a control that answers Invoke for a fixed table of members: the first name
// is the member's, in any ASCII case; the others would name its parameters, which the controls
// do not take by name.
#pragma once

#include "win/oleauto.h"

#include <span>

namespace pf {

struct DispatchMember {
  const char* name;
  DISPID id;
};

inline bool sameMemberName(const OLECHAR* name, const char* member) {
  size_t i = 0;
  for (; name[i] && member[i]; ++i) {
    OLECHAR c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<OLECHAR>(c + 32);
    char d = member[i];
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d + 32);
    if (c != static_cast<unsigned char>(d)) return false;
  }
  return !name[i] && !member[i];
}

inline HRESULT idsOfMembers(std::span<const DispatchMember> members, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (i == 0 && names[0])
      for (const DispatchMember& m : members)
        if (sameMemberName(names[0], m.name)) ids[0] = m.id;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

}  // namespace pf
