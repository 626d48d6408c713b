// Automation through MFC: InvokeHelper's arguments and results against an object that records
// them, COleVariant, failures raised as COleDispatchException, and the window procedure
// catching what a handler throws.
#include <afxdisp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DISPID kJoin = 1;      // method: (BSTR a, long b, BOOL c) -> BSTR "a|b|c"
constexpr DISPID kVolume = 2;    // property: long
constexpr DISPID kFlip = 3;      // method: (BOOL* flag, long* count, VARIANT* any)
constexpr DISPID kFail = 4;      // method raising an exception of the object's own
constexpr DISPID kTitle = 5;     // read-only property: BSTR

// The code of the COleException the call throws; S_OK when it throws none.
template <class F>
SCODE oleFailureOf(F call) {
  try {
    call();
  } catch (COleException* e) {
    // The code is read before Delete, because the exception object may no longer exist afterwards.
    // Exceptions of classes outside COleException are not caught here and go on to the caller.
    const SCODE sc = e->m_sc;
    e->Delete();
    return sc;
  }
  return S_OK;
}

// A null BSTR counts as an empty string. The length comes from SysStringLen rather than from a
// terminator, so embedded null characters would survive.
std::u16string textOf(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// The object on the far side of the driver. It stands on the stack of each test, so its reference
// count is only a number to be checked, and Invoke keeps the flags and the count of named
// arguments for the test to read back.
class Recorder final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Counts down without deleting, since the tests hold the object as a local variable.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT*) override {
    // Stored before the member is chosen, so calls that fail leave their flags here too.
    lastFlags = flags;
    namedCount = params->cNamedArgs;
    switch (id) {
      case kJoin: {
        if (params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
        // The last argument comes first.
        if (params->rgvarg[2].vt != VT_BSTR || params->rgvarg[1].vt != VT_I4 || params->rgvarg[0].vt != VT_BOOL)
          return DISP_E_TYPEMISMATCH;
        // The digit is cut out of a ten-character table by b % 10, so 7 gives "7" and 17 would
        // give "7" as well. The BOOL must arrive as exactly VARIANT_TRUE (-1); a plain 1 would
        // come out as "F".
        std::u16string joined = textOf(params->rgvarg[2].bstrVal) + u"|" +
                                std::u16string(u"0123456789").substr(params->rgvarg[1].lVal % 10, 1) + u"|" +
                                (params->rgvarg[0].boolVal == VARIANT_TRUE ? u"T" : u"F");
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(joined.c_str());
        return S_OK;
      }
      case kVolume:
        // A property put carries its new value as an argument named DISPID_PROPERTYPUT. A caller
        // that leaves out the name is refused, which is how the test knows that SetProperty
        // supplies it.
        if (flags & DISPATCH_PROPERTYPUT) {
          if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
          VARIANT v;
          VariantInit(&v);
          // The value is converted into a separate variant, so any type that can become a long is
          // accepted and the caller's argument stays as it was. A VT_I4 owns no memory, so v needs
          // no clearing.
          if (FAILED(VariantChangeType(&v, &params->rgvarg[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
          volume = v.lVal;
          return S_OK;
        }
        result->vt = VT_I4;
        result->lVal = volume;
        return S_OK;
      case kFlip:
        // All three arguments are pointers to the caller's data, again in reverse: flag at index
        // 2, count at 1, any at 0. The types are checked first because the writes below go
        // straight through those pointers.
        if (params->cArgs != 3 || params->rgvarg[2].vt != (VT_BYREF | VT_BOOL) ||
            params->rgvarg[1].vt != (VT_BYREF | VT_I4) || params->rgvarg[0].vt != (VT_BYREF | VT_VARIANT))
          return DISP_E_TYPEMISMATCH;
        *params->rgvarg[2].pboolVal = *params->rgvarg[2].pboolVal ? VARIANT_FALSE : VARIANT_TRUE;
        *params->rgvarg[1].plVal += 1;
        // Frees what the variant held, such as the string "x" in the test, before the type is
        // overwritten. Without this the old BSTR would be lost.
        VariantClear(params->rgvarg[0].pvarVal);
        params->rgvarg[0].pvarVal->vt = VT_R8;
        params->rgvarg[0].pvarVal->dblVal = 0.5;
        return S_OK;
      case kFail:
        // DISP_E_EXCEPTION tells the caller to look in EXCEPINFO for the details. The two strings
        // are allocated here and belong to the caller from then on.
        info->wCode = 1001;
        info->bstrDescription = SysAllocString(u"不能播放");
        info->bstrSource = SysAllocString(u"Recorder");
        return DISP_E_EXCEPTION;
      case kTitle:
        // Refusing everything but a read is what makes the property read-only: a put ends in the
        // same code as an unknown DISPID.
        if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(u"大厅");
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  // Starts at one for the test's own reference, so an unchanged 1 at the end shows that AddRef and
  // Release calls were balanced.
  ULONG refs = 1;
  long volume = 0;
  WORD lastFlags = 0;
  UINT namedCount = 0;
};

TEST(OleDispatchDriver, InvokeHelperRoundTrips) {
  Recorder object;
  // FALSE means that the driver does not release the object when it is destroyed.
  COleDispatchDriver driver(&object, FALSE);
  CString joined;
  // The VTS_ strings join into one list that describes the variable arguments, so their order and
  // C types must match it: text, 7L as a long, TRUE as a BOOL. They are written in declaration
  // order, while Recorder finds them reversed.
  driver.InvokeHelper(kJoin, DISPATCH_METHOD, VT_BSTR, &joined, VTS_BSTR VTS_I4 VTS_BOOL, "牌局", 7L, TRUE);
  EXPECT_STREQ(joined, "牌局|7|T");
  EXPECT_EQ(object.lastFlags, DISPATCH_METHOD);

  driver.SetProperty(kVolume, VT_I4, 55L);
  EXPECT_EQ(object.volume, 55);
  EXPECT_EQ(object.lastFlags, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(object.namedCount, 1u);
  LONG volume = 0;
  driver.GetProperty(kVolume, VT_I4, &volume);
  EXPECT_EQ(volume, 55);
  // A result converts to the type asked for.
  CString asText;
  driver.GetProperty(kVolume, VT_BSTR, &asText);
  EXPECT_STREQ(asText, "55");
  CString title;
  driver.GetProperty(kTitle, VT_BSTR, &title);
  EXPECT_STREQ(title, "大厅");

  BOOL flag = TRUE;
  LONG count = 41;
  COleVariant any(CString("x"));
  // The object flips a two-byte VARIANT_BOOL, but the caller passed a BOOL, so the result has to
  // come back as a whole BOOL equal to FALSE. The count goes from 41 to 42 in place, and the
  // variant changes from text to a double.
  driver.InvokeHelper(kFlip, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PBOOL VTS_PI4 VTS_PVARIANT, &flag, &count,
                      static_cast<VARIANT*>(&any));
  EXPECT_EQ(flag, FALSE);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(any.vt, VT_R8);
  EXPECT_EQ(object.refs, 1u);  // the driver does not own the object
}

TEST(OleDispatchDriver, FailedCallsThrowDispatchExceptions) {
  Recorder object;
  COleDispatchDriver driver(&object, FALSE);
  // A null description marks the cases in which the object fills in no EXCEPINFO and the exception
  // must find its own text.
  struct Case {
    DISPID id;
    WORD flags;
    SCODE expected;
    const char* description;
  };
  // One case for each way to fail: the object's own exception, a DISPID it does not know, and a
  // write to the read-only title.
  const Case cases[] = {
      {kFail, DISPATCH_METHOD, DISP_E_EXCEPTION, "不能播放"},
      {99, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, nullptr},
      {kTitle, DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bool caught = false;
    try {
      driver.InvokeHelper(c.id, c.flags, VT_EMPTY, nullptr, VTS_NONE);
    } catch (COleDispatchException* e) {
      caught = true;
      EXPECT_EQ(e->m_scError, c.expected);
      if (c.description) {
        EXPECT_STREQ(e->m_strDescription, c.description);
        EXPECT_EQ(e->m_wCode, 1001);
        EXPECT_STREQ(e->m_strSource, "Recorder");
      } else {
        // With nothing from the object, some description must still be there to show to a user.
        EXPECT_FALSE(e->m_strDescription.IsEmpty());
      }
      e->Delete();
    }
    EXPECT_TRUE(caught);
  }
  // A result that does not convert is an OLE exception of its own.
  object.volume = 3;
  BOOL ignored = FALSE;
  // The call itself succeeds and returns text, but "大厅" cannot become a number. The failure
  // therefore comes from converting the result and is caught as a COleException.
  EXPECT_EQ(oleFailureOf([&] { driver.InvokeHelper(kTitle, DISPATCH_PROPERTYGET, VT_I4, &ignored, VTS_NONE); }),
            DISP_E_TYPEMISMATCH);
  // A driver with no object attached throws as well, with E_POINTER, instead of calling through a
  // null pointer.
  COleDispatchDriver empty;
  EXPECT_EQ(oleFailureOf([&] { empty.GetProperty(kVolume, VT_I4, &ignored); }), E_POINTER);
}

TEST(OleVariant, HoldsTextNumbersAndCopies) {
  COleVariant text("房间");
  EXPECT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(textOf(text.bstrVal), u"房间");
  COleVariant copy(text);
  EXPECT_TRUE(copy == text);
  // Equal text in two separate allocations: each variant frees its own string.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  COleVariant number(12L);
  number.ChangeType(VT_BSTR);
  EXPECT_EQ(textOf(number.bstrVal), u"12");
  // A short given as VT_BOOL is normalised, so 1 is stored as VARIANT_TRUE, which is -1.
  COleVariant flag(static_cast<short>(1), VT_BOOL);
  EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
  COleVariant bad("abc");
  EXPECT_EQ(oleFailureOf([&] { bad.ChangeType(VT_I4); }), DISP_E_TYPEMISMATCH);
  // A failed conversion leaves the variant with its old type.
  EXPECT_EQ(bad.vt, VT_BSTR);
  // Detach hands the string over: copy becomes empty and will not free it, so the plain VARIANT
  // has to be cleared by hand.
  VARIANT taken = copy.Detach();
  EXPECT_EQ(copy.vt, VT_EMPTY);
  VariantClear(&taken);
}

// A window whose handlers raise MFC exceptions as failed automation calls do.
class Thrower : public CWnd {
 public:
  int painted = 0;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT) {
    if (failCreate) AfxThrowOleDispatchException(1, "creation failed");
    return 0;
  }
  afx_msg void OnTimer(UINT_PTR) { AfxThrowOleException(E_FAIL); }
  afx_msg void OnPaint() {
    // Counted before the throw, so the test can tell how often the handler was entered. The
    // handler never calls BeginPaint and so does not validate the window itself.
    ++painted;
    AfxThrowOleException(E_FAIL);
  }
  DECLARE_MESSAGE_MAP()

 public:
  // Has to be set before CreateEx, because WM_CREATE arrives during that call.
  bool failCreate = false;
};

BEGIN_MESSAGE_MAP(Thrower, CWnd)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(OleDispatchException, TheWindowProcedureCatchesWhatHandlersThrow) {
  Thrower failing;
  failing.failCreate = true;
  // The exception thrown in OnCreate must not escape from CreateEx. It turns into a failed
  // creation, and no handle stays in the object.
  EXPECT_FALSE(failing.CreateEx(0, AfxRegisterWndClass(0), "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(failing.m_hWnd, nullptr);

  Thrower window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "x", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
  // The exception stops at the window procedure, and the sender just receives 0.
  EXPECT_EQ(window.SendMessage(WM_TIMER, 1), 0);
  window.UpdateWindow();
  EXPECT_EQ(window.painted, 1);
  // The paint that threw was validated: no second paint is owed.
  window.UpdateWindow();
  EXPECT_EQ(window.painted, 1);
  window.DestroyWindow();
}

}  // namespace
