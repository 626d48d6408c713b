// Automation values: VARIANT copies and conversions, by-reference values and safe arrays.
#include <windows.h>
#include <win/oleauto.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

// Takes the length from the BSTR prefix, so embedded nulls survive; a null BSTR reads as empty
// text.
std::u16string textOf(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// An object that counts its references and answers its value property with 42.
class Counted final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Nothing is deleted at zero, because the tests keep these objects on the stack and just read
  // the count.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // A caller must ask for the default property with the get flag and supply a result; other
    // requests fail with the result unwritten.
    if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_I4;
    result->lVal = 42;
    return S_OK;
  }
  // Starts at one for the test's own hold, so a test that balances its references ends at one
  // again.
  std::atomic<ULONG> refs{1};
};

// The returned VARIANT owns the new string, so the caller has to pass it to VariantClear.
VARIANT bstrVariant(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

TEST(Variant, CopyDuplicatesStringsAndCountsInterfaces) {
  VARIANT text = bstrVariant(u"页面");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  // Different pointers show that the text was duplicated, so each VARIANT can free its own string.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(textOf(copy.bstrVal), u"页面");
  Counted object;
  VARIANT unknown;
  VariantInit(&unknown);
  unknown.vt = VT_DISPATCH;
  unknown.pdispVal = &object;
  // This is the reference that unknown owns. It raises the count from 1 to 2, the copy makes it 3,
  // and the two clears bring it back to 1.
  object.AddRef();
  // Copying over a string frees it and takes a reference.
  ASSERT_EQ(VariantCopy(&copy, &unknown), S_OK);
  EXPECT_EQ(object.refs, 3u);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(copy.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(&unknown), S_OK);
  EXPECT_EQ(object.refs, 1u);
  VariantClear(&text);
  // A by-reference value owns nothing.
  LONG cell = 7;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &cell;
  VARIANT plain;
  VariantInit(&plain);
  ASSERT_EQ(VariantCopyInd(&plain, &ref), S_OK);
  EXPECT_EQ(plain.vt, VT_I4);
  EXPECT_EQ(plain.lVal, 7);
  // Clearing a by-reference value resets the VARIANT but leaves the pointed-to cell alone, so cell
  // still holds 7.
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(cell, 7);
}

// One row of the conversion table. A non-null text selects the string comparison, otherwise number
// is compared; when expected is a failure, both are ignored.
struct Conversion {
  // A function rather than a ready VARIANT, so each row builds its source when it runs and the
  // loop can clear it straight afterwards.
  VARIANT (*make)();
  VARTYPE to;
  USHORT flags;
  HRESULT expected;
  const char16_t* text;  // the expected text of a VT_BSTR result
  LONGLONG number;       // the expected value of an integer or boolean result
};

VARIANT i4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
VARIANT r8(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}
VARIANT boolean(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, which is why true converts to "-1" and to the integer -1 in the
  // tests.
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// Reads the union member that vt names and widens it to one type for comparison. An unlisted type
// gives -999, which no table row expects.
LONGLONG integerOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_UI4: return v.ulVal;
    case VT_BOOL: return v.boolVal;
    case VT_I8: return v.llVal;
    default: return -999;
  }
}

// The failing rows separate two causes: "300" is a number but passes the VT_UI1 limit of 255, so
// it overflows, while "12abc" is not a number and is a type mismatch.
TEST(Variant, ChangeTypeConvertsWhatCallersPass) {
  const Conversion table[] = {
      {[] { return i4(-1234); }, VT_BSTR, 0, S_OK, u"-1234", 0},
      {[] { return r8(2.5); }, VT_BSTR, 0, S_OK, u"2.5", 0},
      {[] { return boolean(true); }, VT_BSTR, 0, S_OK, u"-1", 0},
      {[] { return boolean(false); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, u"False", 0},
      {[] { VARIANT v; VariantInit(&v); return v; }, VT_BSTR, 0, S_OK, u"", 0},
      {[] { return bstrVariant(u" 300 "); }, VT_I4, 0, S_OK, nullptr, 300},
      {[] { return bstrVariant(u"300"); }, VT_UI1, 0, DISP_E_OVERFLOW, nullptr, 0},
      {[] { return bstrVariant(u"12abc"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr, 0},
      {[] { return bstrVariant(u"True"); }, VT_BOOL, 0, S_OK, nullptr, VARIANT_TRUE},
      {[] { return bstrVariant(u"0"); }, VT_BOOL, 0, S_OK, nullptr, VARIANT_FALSE},
      {[] { return bstrVariant(u"9223372036854775807"); }, VT_I8, 0, S_OK, nullptr, INT64_MAX},
      {[] { return r8(2.5); }, VT_I4, 0, S_OK, nullptr, 2},   // half to even
      {[] { return r8(3.5); }, VT_I2, 0, S_OK, nullptr, 4},
      {[] { return r8(1e12); }, VT_I4, 0, DISP_E_OVERFLOW, nullptr, 0},
      {[] { return i4(-1); }, VT_UI4, 0, DISP_E_OVERFLOW, nullptr, 0},
      {[] { return i4(5); }, VT_BOOL, 0, S_OK, nullptr, VARIANT_TRUE},
      {[] { return boolean(true); }, VT_I4, 0, S_OK, nullptr, -1},
      {[] { VARIANT v; VariantInit(&v); v.vt = VT_NULL; return v; }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr, 0},
  };
  for (const Conversion& c : table) {
    SCOPED_TRACE(testing::Message() << "to " << c.to << " expecting " << std::hex << c.expected);
    VARIANT source = c.make();
    // The destination starts with a known value, so a failed conversion that wrote to it would
    // show up as something other than VT_I4 holding 77.
    VARIANT result = i4(77);
    EXPECT_EQ(VariantChangeType(&result, &source, c.flags, c.to), c.expected);
    if (c.expected == S_OK) {
      EXPECT_EQ(result.vt, c.to);
      // The empty string in the VT_EMPTY row is still a non-null pointer, so that row is compared
      // as text.
      if (c.text) EXPECT_EQ(textOf(result.bstrVal), c.text);
      else EXPECT_EQ(integerOf(result), c.number);
    } else {
      EXPECT_EQ(result.vt, VT_I4);  // untouched
      EXPECT_EQ(result.lVal, 77);
    }
    VariantClear(&result);
    VariantClear(&source);
  }
}

TEST(Variant, ChangeTypeInPlaceReadsReferencesAndObjects) {
  VARIANT v = bstrVariant(u"41");
  // Source and destination are the same VARIANT, so the string has to be read before its storage
  // is freed and replaced by the number.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 41);
  VARIANT_BOOL cancel = VARIANT_TRUE;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_BOOL;
  ref.pboolVal = &cancel;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, -1);
  // An object converts through its value property, unless asked not to.
  Counted object;
  VARIANT dispatch;
  VariantInit(&dispatch);
  dispatch.vt = VT_DISPATCH;
  // Borrows the object's initial reference without AddRef, so dispatch must not be cleared and the
  // count is still 1 here.
  dispatch.pdispVal = &object;
  // Two steps are needed: Invoke returns the integer 42, which is then converted to the requested
  // string.
  ASSERT_EQ(VariantChangeType(&out, &dispatch, 0, VT_BSTR), S_OK);
  EXPECT_EQ(textOf(out.bstrVal), u"42");
  VariantClear(&out);
  EXPECT_EQ(VariantChangeType(&out, &dispatch, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(VariantChangeType(&out, &dispatch, 0, VT_UNKNOWN), S_OK);
  // The interface conversion gives out its own reference, so the count goes from 1 to 2 until out
  // is cleared.
  EXPECT_EQ(object.refs, 2u);
  VariantClear(&out);
  EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArray, HoldsPostDataBytesAndStrings) {
  const char body[] = "user=a&x=1";
  // Subtracting one drops the terminator: body occupies 11 bytes, the vector holds 10, and its
  // indexes run from 0 to 9.
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, sizeof body - 1);
  ASSERT_NE(bytes, nullptr);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(bytes, &data), S_OK);
  std::memcpy(data, body, sizeof body - 1);
  // The access above still holds a lock, so destruction is refused and the array stays usable for
  // the rest of the test.
  EXPECT_EQ(SafeArrayDestroy(bytes), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(bytes), S_OK);
  LONG low = -1, high = -1;
  EXPECT_EQ(SafeArrayGetLBound(bytes, 1, &low), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(bytes, 1, &high), S_OK);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, static_cast<LONG>(sizeof body) - 2);
  // Dimensions are numbered from 1 and a vector has one, so 2 is out of range.
  EXPECT_EQ(SafeArrayGetUBound(bytes, 2, &high), DISP_E_BADINDEX);
  // A VARIANT of VT_ARRAY | VT_UI1 copies its array and frees it.
  VARIANT post;
  VariantInit(&post);
  post.vt = VT_ARRAY | VT_UI1;
  // Ownership of the array passes to post, whose clear at the end frees it; bytes must not be
  // destroyed separately.
  post.parray = bytes;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &post), S_OK);
  ASSERT_NE(copy.parray, bytes);
  ASSERT_EQ(SafeArrayAccessData(copy.parray, &data), S_OK);
  EXPECT_EQ(std::string(static_cast<char*>(data), sizeof body - 1), body);
  // The lock has to go before the clear below, since a locked array cannot be destroyed.
  SafeArrayUnaccessData(copy.parray);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(copy.parray, &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);
  VariantClear(&copy);
  VariantClear(&post);

  // Each bound is an element count followed by a lower bound, so these dimensions run 1 to 2 and 0
  // to 2.
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 0}};
  SAFEARRAY* names = SafeArrayCreate(VT_BSTR, 2, bounds);
  ASSERT_NE(names, nullptr);
  LONG at[2] = {2, 1};
  BSTR name = SysAllocString(u"名");
  ASSERT_EQ(SafeArrayPutElement(names, at, name), S_OK);
  // The array stored its own copy of the string, so the original can be freed before the element
  // is read back.
  SysFreeString(name);
  BSTR back = nullptr;
  ASSERT_EQ(SafeArrayGetElement(names, at, &back), S_OK);
  EXPECT_EQ(textOf(back), u"名");
  // Reading an element also hands out a copy, which the caller frees.
  SysFreeString(back);
  // Both dimensions end at 2, so index 3 is outside either one.
  LONG outside[2] = {3, 0};
  EXPECT_EQ(SafeArrayGetElement(names, outside, &back), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(names), S_OK);
  // Element counts whose bytes pass 2 GiB are refused before anything is allocated.
  SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
  // The counts multiply to 0x100000000 elements, which would wrap to zero in 32 bits, so the limit
  // has to be checked without that wrap.
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);
}

}  // namespace
