// A library's DllMain runs when it is loaded and unloaded, and an MFC extension library is in
// the resource chain while it is loaded.
#include <afxwin.h>

#include <gtest/gtest.h>

namespace {

HINSTANCE detachedModule = nullptr;
void noteDetach(HINSTANCE module) { detachedModule = module; }

TEST(ExtensionModule, DllMainAttachesAtLoadAndDetachesAtUnload) {
  HMODULE probe = LoadLibraryA("PfDllProbe.dll");
  ASSERT_NE(probe, nullptr);
  auto attached = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(probe, "ProbeAttachedModule"));
  auto notify = reinterpret_cast<void (*)(void (*)(HINSTANCE))>(GetProcAddress(probe, "ProbeNotifyDetach"));
  ASSERT_NE(attached, nullptr);
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(attached(), reinterpret_cast<HINSTANCE>(probe));
  EXPECT_EQ(GetProcAddress(probe, "DllMain"), nullptr);  // every library keeps its own

  EXPECT_EQ(AfxFindResourceHandle("CHAIN_DOT", "PNG"), reinterpret_cast<HINSTANCE>(probe));
  EXPECT_EQ(AfxFindResourceHandle("NO_SUCH_PICTURE", "PNG"), AfxGetResourceHandle());

  notify(noteDetach);
  EXPECT_TRUE(FreeLibrary(probe));
  EXPECT_EQ(detachedModule, reinterpret_cast<HINSTANCE>(probe));
  EXPECT_EQ(AfxFindResourceHandle("CHAIN_DOT", "PNG"), AfxGetResourceHandle());
}

TEST(ExtensionModule, InitialisingNeedsAModule) {
  AFX_EXTENSION_MODULE state{};
  EXPECT_FALSE(AfxInitExtensionModule(state, nullptr));
  EXPECT_FALSE(state.bInitialized);
  AfxTermExtensionModule(state);  // nothing to leave
}

}  // namespace
