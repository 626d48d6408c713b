// COM within the process: BSTRs of 16-bit characters, class objects and CoCreateInstance,
// byte arrays on global memory with compound files in them, running objects.
#include <windows.h>
#include <win/ole.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Bstr, HoldsSixteenBitCharactersWithTheirByteLength) {
  BSTR ascii = SysAllocString(L"ab");
  ASSERT_NE(ascii, nullptr);
  EXPECT_EQ(SysStringLen(ascii), 2u);
  // Two units of two bytes each give 4; neither length counts the terminating zero that index 2
  // holds.
  EXPECT_EQ(SysStringByteLen(ascii), 4u);
  EXPECT_EQ(ascii[0], u'a');
  EXPECT_EQ(ascii[2], 0);
  SysFreeString(ascii);
  // A character above U+FFFF is a surrogate pair; 中 is one unit.
  BSTR wide = SysAllocString(L"中\U0001F600");
  ASSERT_NE(wide, nullptr);
  // One unit for the first character and two for U+1F600: less 0x10000 it is 0xF600, whose upper
  // ten bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
  EXPECT_EQ(SysStringLen(wide), 3u);
  EXPECT_EQ(wide[0], u'中');
  EXPECT_EQ(wide[1], 0xD83D);
  EXPECT_EQ(wide[2], 0xDE00);
  SysFreeString(wide);
  // Only the two counted units are taken, so index 2 holds the terminator and not 'z'.
  BSTR counted = SysAllocStringLen(u"xyz", 2);
  EXPECT_EQ(SysStringLen(counted), 2u);
  EXPECT_EQ(counted[2], 0);
  SysFreeString(counted);
  // Without a source the call still allocates the asked length; the test leaves the content
  // unread.
  BSTR blank = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(SysStringLen(blank), 3u);
  SysFreeString(blank);
  EXPECT_EQ(SysAllocString(static_cast<const char16_t*>(nullptr)), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

constexpr CLSID kClass = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Counts references but does not delete itself, as it lives inside a Factory. The counters let the
// test see which COM calls arrived.
struct Runnable final : public IRunnableObject {
  ULONG refs = 1;
  int runs = 0;
  BOOL contained = FALSE;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IRunnableObject) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    ++refs;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Run(IBindCtx*) override {
    ++runs;
    return S_OK;
  }
  BOOL STDMETHODCALLTYPE IsRunning() override { return runs > 0; }
  HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL c) override {
    contained = c;
    return S_OK;
  }
};

// Hands out its one embedded object on every creation, so the test can compare the returned
// pointer with that object's address.
struct Factory final : public IClassFactory {
  ULONG refs = 1;
  Runnable object;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    ++refs;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    // Refused before the object is touched, so its reference count stays as it was.
    if (outer) return CLASS_E_NOAGGREGATION;
    return object.QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TEST(ClassObjects, CoCreateInstanceFindsOnlyRegisteredClassesUntilRevoked) {
  Factory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  // The registration holds a reference of its own: 1 becomes 2.
  EXPECT_EQ(factory.refs, 2u);
  IUnknown* made = nullptr;
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&made)), S_OK);
  EXPECT_EQ(made, static_cast<IUnknown*>(&factory.object));
  EXPECT_EQ(OleRun(made), S_OK);
  EXPECT_EQ(factory.object.runs, 1);
  EXPECT_EQ(OleSetContainedObject(made, TRUE), S_OK);
  EXPECT_TRUE(factory.object.contained);
  // Gives back the reference that CreateInstance took through QueryInterface.
  made->Release();
  // The class is registered for in-process use only, so asking for a local server alone does not
  // match it.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&made)),
            REGDB_E_CLASSNOTREG);
  // A non-null outer object reaches the factory, whose refusal must come back unchanged.
  EXPECT_EQ(CoCreateInstance(kClass, &factory.object, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&made)),
            CLASS_E_NOAGGREGATION);
  // Revoking must precede the end of the scope, since the registration refers to a factory on the
  // stack.
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.refs, 1u);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&made)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(made, nullptr);
  // An object that cannot be run counts as running.
  Factory plain;
  // Factory answers E_NOINTERFACE for IRunnableObject, which OleRun must take as success.
  EXPECT_EQ(OleRun(static_cast<IClassFactory*>(&plain)), S_OK);
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

TEST(LockBytes, GrowOnGlobalMemoryAndHoldACompoundFile) {
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), S_OK);
  ULARGE_INTEGER at{};
  // Writing three bytes at offset 10 of an empty block makes it 13 bytes long.
  at.QuadPart = 10;
  ULONG done = 0;
  ASSERT_EQ(bytes->WriteAt(at, "abc", 3, &done), S_OK);
  EXPECT_EQ(done, 3u);
  STATSTG stat{};
  bytes->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, 13u);
  char back[8] = {};
  at.QuadPart = 11;
  // From offset 11 only 13 - 11 = 2 bytes remain, so a shorter read still succeeds; the zeroed
  // buffer ends the string.
  ASSERT_EQ(bytes->ReadAt(at, back, sizeof(back), &done), S_OK);
  EXPECT_EQ(done, 2u);
  EXPECT_STREQ(back, "bc");

  IStorage* storage = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(L"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
  stream->Write("picture", 7, nullptr);
  stream->Release();
  // The raw block is examined while the storage is still open, so the commit must already have put
  // the bytes there.
  ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  HGLOBAL block = nullptr;
  ASSERT_EQ(GetHGlobalFromILockBytes(bytes, &block), S_OK);
  const BYTE signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  EXPECT_EQ(std::memcmp(GlobalLock(block), signature, 8), 0);
  GlobalUnlock(block);
  storage->Release();
  EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_READ, 0, &storage), STG_E_INVALIDFLAG);
  EXPECT_EQ(StgCreateDocfileOnILockBytes(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage),
            STG_E_INVALIDPOINTER);
  // A count of zero shows that the storage gave back whatever references it held on the byte
  // array.
  EXPECT_EQ(bytes->Release(), 0u);
}

}  // namespace
