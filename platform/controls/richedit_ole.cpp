// The rich edit control's OLE interface and the client site of the objects it embeds.
#include "richedit_control.h"
#include "pf/com_object.h"

#include <new>

namespace pf::controls::richedit {

// Gives callers access to the control's embedded objects through IRichEditOle: counting them,
// fetching one and inserting one. InsertObject gathers counted references in an Embedded and hands
// them to the control; GetObject finds an object's cell and gives out new references. Client sites
// hold a reference to this interface, so it can outlive the control. For that reason
// detachRichEditOle clears the plain control pointer, after which the methods that need the
// control return an error or zero.
class RichEditOle final : public pf::ComObject<IRichEditOle, IID_IRichEditOle> {
 public:
  explicit RichEditOle(Control& control) : control_(&control) {}

  void detach() { control_ = nullptr; }


  HRESULT STDMETHODCALLTYPE GetClientSite(LPOLECLIENTSITE* site) override;
  LONG STDMETHODCALLTYPE GetObjectCount() override {
    return control_ ? static_cast<LONG>(control_->document.objectCount()) : 0;
  }
  LONG STDMETHODCALLTYPE GetLinkCount() override { return 0; }
  HRESULT STDMETHODCALLTYPE GetObject(LONG iob, REOBJECT* out, DWORD flags) override {
    if (!control_) return E_UNEXPECTED;
    if (!out || out->cbStruct != sizeof(REOBJECT)) return E_INVALIDARG;
    const Document& d = control_->document;
    size_t pos = d.size();
    if (iob == static_cast<LONG>(REO_IOB_USE_CP)) {
      // A negative cp becomes the end position, which the cell check below rejects.
      pos = out->cp >= 0 ? static_cast<size_t>(out->cp) : d.size();
    } else if (iob == static_cast<LONG>(REO_IOB_SELECTION)) {
      pos = control_->selStart();
    } else {
      // Counts object cells from 0: with objects at positions 1 and 3, iob 1 gives position 3. An
      // index too high, or a negative one not handled above, leaves pos at the end and so fails.
      LONG seen = -1;
      for (size_t i = 0; i < d.size() && seen < iob; ++i)
        if (d.cell(i).code == kObjectCode && ++seen == iob) pos = i;
    }
    if (pos >= d.size() || d.cell(pos).code != kObjectCode) return E_INVALIDARG;
    const Embedded& e = d.object(d.cell(pos).object);
    out->cp = static_cast<LONG>(pos);
    out->clsid = e.clsid;
    out->poleobj = (flags & REO_GETOBJ_POLEOBJ) ? e.object : nullptr;
    out->pstg = (flags & REO_GETOBJ_PSTG) ? e.storage : nullptr;
    out->polesite = (flags & REO_GETOBJ_POLESITE) ? e.site : nullptr;
    // Each pointer given out carries its own reference, which the caller must release; those not
    // asked for are null.
    for (IUnknown* u : {static_cast<IUnknown*>(out->poleobj), static_cast<IUnknown*>(out->pstg),
                        static_cast<IUnknown*>(out->polesite)})
      if (u) u->AddRef();
    // Converts pixels back to HIMETRIC, so 96 pixels give 2540. The size may differ slightly from
    // the one inserted because it was rounded to pixels.
    out->sizel = SIZEL{MulDiv(e.pixels.cx, 2540, 96), MulDiv(e.pixels.cy, 2540, 96)};
    out->dvaspect = e.aspect;
    out->dwFlags = e.flags;
    out->dwUser = e.user;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertObject(REOBJECT* re) override {
    if (!control_) return E_UNEXPECTED;
    if (!re || re->cbStruct != sizeof(REOBJECT) || !re->poleobj) return E_INVALIDARG;
    Embedded e;
    e.aspect = re->dvaspect ? re->dvaspect : DVASPECT_CONTENT;
    SIZEL extent = re->sizel;
    // If either side is zero, the object is asked for its own size; if that fails, it takes no
    // space. An extent of 1270 becomes 48 pixels.
    if (extent.cx == 0 || extent.cy == 0)
      if (FAILED(re->poleobj->GetExtent(e.aspect, &extent))) extent = SIZEL{0, 0};
    e.pixels = SIZE{pixelsOfHimetric(extent.cx), pixelsOfHimetric(extent.cy)};
    e.flags = re->dwFlags;
    e.clsid = re->clsid;
    e.user = re->dwUser;
    e.object = re->poleobj;
    // The document later releases what it holds, so the object, storage and site each get an extra
    // reference here and the caller keeps its own. The view needs none, as QueryInterface already
    // counted it.
    e.object->AddRef();
    // An object without a view is still inserted and takes up its space, but paintLine draws
    // nothing for it.
    if (FAILED(e.object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&e.view)))) e.view = nullptr;
    e.storage = re->pstg;
    if (e.storage) e.storage->AddRef();
    e.site = re->polesite;
    if (e.site) {
      e.site->AddRef();
      e.object->SetClientSite(e.site);
    }
    control_->insertObject(re->cp == static_cast<LONG>(REO_CP_SELECTION) ? -1 : re->cp, e);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConvertObject(LONG, REFCLSID, LPCSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ActivateAs(REFCLSID, REFCLSID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCSTR, LPCSTR) override { return control_ ? S_OK : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE SetLinkAvailable(LONG, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDvaspect(LONG, DWORD) override { return E_NOTIMPL; }
  // This and the next three calls report success and change nothing.
  HRESULT STDMETHODCALLTYPE HandsOffStorage(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LONG, LPSTORAGE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ImportDataObject(LPDATAOBJECT, CLIPFORMAT, HGLOBAL) override { return E_NOTIMPL; }

 private:
  // Not owned; null once detached, so each method that uses it checks it first.
  Control* control_;
};

namespace {

// The site of every object of one control; it keeps the control's OLE interface alive.
class ClientSite final : public pf::ComObject<IOleClientSite, IID_IOleClientSite> {
 public:
  explicit ClientSite(IRichEditOle* owner) : owner_(owner) { owner_->AddRef(); }
  ~ClientSite() { owner_->Release(); }

  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** ppmk) override {
    // The output is cleared even on failure, so the caller never reads a stale pointer.
    if (ppmk) *ppmk = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

 private:
  IRichEditOle* owner_;
};

}  // namespace

// Makes a new site on each call, and each site holds this interface until it is destroyed. The
// non-throwing new turns lack of memory into an HRESULT instead of an exception crossing the COM
// boundary.
HRESULT STDMETHODCALLTYPE RichEditOle::GetClientSite(LPOLECLIENTSITE* site) {
  if (!site) return E_INVALIDARG;
  *site = nullptr;
  if (!control_) return E_UNEXPECTED;
  *site = new (std::nothrow) ClientSite(this);
  return *site ? S_OK : E_OUTOFMEMORY;
}

// Returns null when memory runs out.
IRichEditOle* createRichEditOle(Control& control) { return new (std::nothrow) RichEditOle(control); }

// Takes only a non-null pointer from createRichEditOle, as the cast is unchecked. Detaching comes
// first because Release may destroy the object.
void detachRichEditOle(IRichEditOle* ole) {
  static_cast<RichEditOle*>(ole)->detach();
  ole->Release();
}

}  // namespace pf::controls::richedit
