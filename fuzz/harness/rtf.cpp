// RTF files as the chat logs load them (a saved message file, from anywhere): streamed into a
// rich edit, written out again and read back.
#include <richedit.h>

#include <string>

#include "fuzz_support.h"

namespace {

// Takes the input through a full round trip: into the control, out to a string as the control's
// own RTF, and in again from that string. The callbacks turn the cookie back into a pointer to a
// local object, which works because each SendMessage returns only after its streaming has ended.
struct Source {
  const uint8_t* data;
  size_t size;
  size_t at;
};

DWORD CALLBACK readFrom(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  auto* s = reinterpret_cast<Source*>(cookie);
  // Ten bytes read in fours give 4, 4, 2 and then 0, and the zero count tells the control that the
  // stream has ended.
  const size_t n = std::min(static_cast<size_t>(count), s->size - s->at);
  if (n) std::memcpy(buffer, s->data + s->at, n);
  s->at += n;
  *done = static_cast<LONG>(n);
  return 0;
}

DWORD CALLBACK writeTo(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
  *done = count;
  return 0;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HWND edit = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
  SendMessage(edit, EM_EXLIMITTEXT, 0, 1 << 20);
  Source in{data, size, 0};
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&in), 0, readFrom};
  SendMessage(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
  std::string out;
  EDITSTREAM back{reinterpret_cast<DWORD_PTR>(&out), 0, writeTo};
  SendMessage(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&back));
  Source again{reinterpret_cast<const uint8_t*>(out.data()), out.size(), 0};
  EDITSTREAM reread{reinterpret_cast<DWORD_PTR>(&again), 0, readFrom};
  // Without SFF_SELECTION this replaces the text loaded the first time.
  SendMessage(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&reread));
  SendMessage(edit, EM_GETLINECOUNT, 0, 0);
  DestroyWindow(edit);
  return 0;
}
