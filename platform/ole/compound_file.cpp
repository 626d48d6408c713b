/*
 * Turns the bytes of a compound file into a StorageNode tree and a tree back into bytes, leaving
 * the format itself to libgsf. Reading checks the signature, opens the bytes in memory and copies
 * storages and streams recursively into nodes that no longer depend on the input. Writing walks
 * the tree the same way into a memory output and closes every child before its parent. Element
 * names, types, class ids and stream data make the round trip; state bits and times are neither
 * read nor written.
 */
#include "compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <mutex>

namespace pf::ole {
namespace {

constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Storages nest no deeper than this in the files the layer reads.
constexpr int kMaxDepth = 64;

// Both conversions call this first; call_once lets several threads do so while gsf_init runs a
// single time.
void initGsf() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

// Folds only a to z. Other letters are compared as they are, so é and É make different names.
wchar_t upperUnit(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

// Owns one GObject reference and drops it on every return path. Copying is disabled because two
// holders would release the same reference twice.
template <class T>
struct GObjectRef {
  T* object = nullptr;
  explicit GObjectRef(T* o) : object(o) {}
  ~GObjectRef() {
    if (object) g_object_unref(object);
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
};

bool utf8ToWide(const char* utf8, std::wstring& wide) {
  glong count = 0;
  // Invalid UTF-8 gives null, and wide then keeps its old value.
  gunichar* units = g_utf8_to_ucs4(utf8, -1, nullptr, &count, nullptr);
  if (!units) return false;
  wide.assign(units, units + count);
  g_free(units);
  return true;
}

bool wideToUtf8(const std::wstring& wide, std::string& utf8) {
  // The cast below reads the wstring's characters as gunichar, which works only where both have
  // the same size.
  static_assert(sizeof(wchar_t) == sizeof(gunichar));
  gchar* text = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(wide.c_str()), static_cast<glong>(wide.size()), nullptr,
                               nullptr, nullptr);
  if (!text) return false;
  utf8 = text;
  g_free(text);
  return true;
}

// Fills node depth-first. A failure can leave it partly filled, which is harmless because
// readCompoundFile then discards the whole tree. The root's elements are read at depth 0, so depth
// 64 is still accepted and 65 is refused.
HRESULT readChildren(GsfInfile* folder, StorageNode& node, int depth, size_t& totalBytes) {
  if (depth > kMaxDepth) return STG_E_DOCFILECORRUPT;
  int count = gsf_infile_num_children(folder);
  for (int i = 0; i < count; ++i) {
    GObjectRef<GsfInput> child(gsf_infile_child_by_index(folder, i));
    const char* name = gsf_infile_name_by_index(folder, i);
    if (!child.object || !name) return STG_E_DOCFILECORRUPT;
    auto element = std::make_unique<StorageNode>();
    if (!utf8ToWide(name, element->name) || element->name.size() > kMaxElementName) return STG_E_DOCFILECORRUPT;
    // The raw back pointer stays valid while the children vector grows, because the nodes are on
    // the heap and only their unique_ptrs move.
    element->parent = &node;
    int grandChildren = gsf_infile_num_children(GSF_INFILE(child.object));
    // libgsf reports -1 for something that cannot have children, so 0 is an empty storage and not
    // a stream.
    if (grandChildren >= 0) {
      element->type = STGTY_STORAGE;
      BYTE clsid[16];
      if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.object), clsid)) std::memcpy(&element->clsid, clsid, 16);
      HRESULT hr = readChildren(GSF_INFILE(child.object), *element, depth + 1, totalBytes);
      if (FAILED(hr)) return hr;
    } else {
      element->type = STGTY_STREAM;
      gsf_off_t size = gsf_input_size(child.object);
      // One budget covers all streams of the file. totalBytes never passes the limit, so the
      // subtraction cannot wrap: after 200 MiB, a stream of up to 56 MiB is still accepted. The
      // check comes before the resize, so a false size cannot cause a huge allocation.
      if (size < 0 || static_cast<size_t>(size) > kMaxDocumentBytes - totalBytes) return STG_E_DOCFILECORRUPT;
      totalBytes += static_cast<size_t>(size);
      element->data.resize(static_cast<size_t>(size));
      if (size > 0 && !gsf_input_read(child.object, static_cast<size_t>(size), element->data.data()))
        return STG_E_DOCFILECORRUPT;
    }
    node.children.push_back(std::move(element));
  }
  return S_OK;
}

bool writeChildren(GsfOutfile* folder, const StorageNode& node) {
  for (const auto& element : node.children) {
    std::string name;
    if (!wideToUtf8(element->name, name)) return false;
    GObjectRef<GsfOutput> child(gsf_outfile_new_child(folder, name.c_str(), element->type == STGTY_STORAGE));
    if (!child.object) return false;
    bool written = true;
    if (element->type == STGTY_STORAGE) {
      gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child.object), reinterpret_cast<const guint8*>(&element->clsid));
      written = writeChildren(GSF_OUTFILE(child.object), *element);
    } else if (!element->data.empty()) {
      written = gsf_output_write(child.object, element->data.size(), element->data.data());
    }
    // Closed even after a failed write, and a failed close counts as a failure too. A storage
    // reaches this point only after its own children are closed.
    if (!gsf_output_close(child.object)) written = false;
    if (!written) return false;
  }
  return true;
}

}  // namespace

int compareElementNames(const std::wstring& a, const std::wstring& b) {
  // Length decides before content, so "Z" sorts before "AA". Equal lengths are compared
  // case-insensitively, which makes "data" and "DATA" the same element.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t ua = upperUnit(a[i]), ub = upperUnit(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return 0;
}

bool sameElementName(const std::wstring& a, const std::wstring& b) { return compareElementNames(a, b) == 0; }

HRESULT readCompoundFile(const std::vector<BYTE>& bytes, std::unique_ptr<StorageNode>& root) {
  if (bytes.size() < sizeof(kSignature) || std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) != 0)
    return STG_E_FILEALREADYEXISTS;
  initGsf();
  // FALSE leaves the buffer with the caller, so bytes must outlive this object. The file declared
  // after it is destroyed first.
  GObjectRef<GsfInput> input(gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!input.object) return STG_E_INSUFFICIENTMEMORY;
  GError* error = nullptr;
  GObjectRef<GsfInfile> file(gsf_infile_msole_new(input.object, &error));
  if (error) g_error_free(error);
  if (!file.object) return STG_E_DOCFILECORRUPT;
  auto tree = std::make_unique<StorageNode>();
  tree->name = L"Root Entry";
  BYTE clsid[16];
  if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(file.object), clsid)) std::memcpy(&tree->clsid, clsid, 16);
  size_t totalBytes = 0;
  HRESULT hr = readChildren(file.object, *tree, 0, totalBytes);
  if (FAILED(hr)) return hr;
  // The caller's root is replaced only here, so it keeps its old value on every failure.
  root = std::move(tree);
  return S_OK;
}

bool writeCompoundFile(const StorageNode& root, std::vector<BYTE>& bytes) {
  initGsf();
  GObjectRef<GsfOutput> memory(gsf_output_memory_new());
  if (!memory.object) return false;
  bool written;
  {
    // The inner scope finishes and releases the compound file before the memory output is read,
    // since closing writes out the remaining structures of the format.
    GObjectRef<GsfOutfile> file(gsf_outfile_msole_new(memory.object));
    if (!file.object) return false;
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(file.object), reinterpret_cast<const guint8*>(&root.clsid));
    written = writeChildren(file.object, root);
    if (!gsf_output_close(GSF_OUTPUT(file.object))) written = false;
  }
  if (!written) return false;
  gsf_off_t size = gsf_output_size(memory.object);
  const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.object));
  if (size < 0 || !data) return false;
  // The data belongs to the memory output, so it is copied out before that object is released.
  bytes.assign(data, data + size);
  return true;
}

}  // namespace pf::ole
