/*
 * Connects drop targets to OLE drag and drop and reads the dropped data. Registering wraps a
 * DropTarget in a COM adapter that passes the drag calls on to it and shares its reference count.
 * The DropData a target receives is the IDataObject pointer itself, cast back here to query it,
 * fetch a medium and finally release that. The thread needs OLE initialised before it registers a
 * window.
 */
#include "platform/Drop.h"

// windows.h comes before the headers that build on it.
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <new>

namespace platform {
namespace {

// The system's drop-target interface over a DropTarget. It holds no reference
// of its own: its count is the target's, and it goes when the target does.
class DropTargetAdapter final : public IDropTarget {
 public:
  explicit DropTargetAdapter(DropTarget* target) : target_(target) {}

  // The target decides which interfaces it has, but its inner pointer only confirms success: the
  // caller is given the adapter, which serves as both IUnknown and IDropTarget.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    InterfaceKind kind = InterfaceKind::kOther;
    if (IsEqualIID(id, IID_IUnknown))
      kind = InterfaceKind::kUnknown;
    else if (IsEqualIID(id, IID_IDropTarget))
      kind = InterfaceKind::kDropTarget;
    void* inner = nullptr;
    ResultCode result = target_->queryInterface(kind, &inner);
    *object = result == kResultOk && inner ? static_cast<IDropTarget*>(this) : nullptr;
    return result;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return target_->addRef(); }

  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the target may be gone after its last release; target_
    // is not touched again.
    ULONG count = target_->release();
    if (count == 0) delete this;
    return count;
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    // The effect goes through a local, so the target gets a valid pointer even when the caller's
    // is null.
    std::uint32_t e = effect ? std::uint32_t(*effect) : 0;
    ResultCode result = target_->dragEnter(reinterpret_cast<DropData>(data), keys, {point.x, point.y}, &e);
    if (effect) *effect = e;
    return result;
  }

  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
    std::uint32_t e = effect ? std::uint32_t(*effect) : 0;
    ResultCode result = target_->dragOver(keys, {point.x, point.y}, &e);
    if (effect) *effect = e;
    return result;
  }

  HRESULT STDMETHODCALLTYPE DragLeave() override { return target_->dragLeave(); }

  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    std::uint32_t e = effect ? std::uint32_t(*effect) : 0;
    ResultCode result = target_->drop(reinterpret_cast<DropData>(data), keys, {point.x, point.y}, &e);
    if (effect) *effect = e;
    return result;
  }

 private:
  DropTarget* target_;
};

IDataObject* dataObject(DropData data) { return reinterpret_cast<IDataObject*>(data); }

FORMATETC formatOf(DropFormat format) {
  FORMATETC f{};
  f.cfFormat = format == DropFormat::kText ? CF_TEXT : CF_HDROP;
  f.ptd = nullptr;
  f.dwAspect = 1;  // the content itself, not an icon or thumbnail of it
  f.lindex = -1;
  f.tymed = TYMED_HGLOBAL;
  return f;
}

HGLOBAL globalOf(const DropMedium& medium) { return static_cast<HGLOBAL>(medium.memory); }

}  // namespace

bool registerDropTarget(WindowHandle window, DropTarget* target) {
  if (!target) return false;
  auto* adapter = new (std::nothrow) DropTargetAdapter(target);
  if (!adapter) return false;
  // On success OLE keeps a reference through AddRef, so the registration holds the target itself
  // until it is revoked.
  if (FAILED(RegisterDragDrop(static_cast<HWND>(window), adapter))) {
    // Nothing holds the adapter; the target's own references are untouched.
    delete adapter;
    return false;
  }
  return true;
}

bool revokeDropTarget(WindowHandle window) { return SUCCEEDED(RevokeDragDrop(static_cast<HWND>(window))); }

bool dropDataOffers(DropData data, DropFormat format) {
  if (!data) return false;
  FORMATETC f = formatOf(format);
  // A refusal can be S_FALSE, which SUCCEEDED would take for a yes.
  return dataObject(data)->QueryGetData(&f) == S_OK;
}

bool dropDataGet(DropData data, DropFormat format, DropMedium& medium) {
  // Cleared first, so after a failure releaseDropMedium finds nothing to free.
  medium = DropMedium{};
  if (!data) return false;
  FORMATETC f = formatOf(format);
  STGMEDIUM m{};
  if (FAILED(dataObject(data)->GetData(&f, &m))) return false;
  // Other kinds of storage are freed here, because DropMedium carries global memory only.
  if (m.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&m);
    return false;
  }
  medium.memory = m.hGlobal;
  medium.releaseObject = m.pUnkForRelease;
  return true;
}

// Ends the ownership dropDataGet handed over. With a release object the memory is its provider's
// to free, not ours; clearing the medium makes a second call do nothing.
void releaseDropMedium(DropMedium& medium) {
  if (medium.releaseObject)
    static_cast<IUnknown*>(medium.releaseObject)->Release();
  else if (medium.memory)
    GlobalFree(globalOf(medium));
  medium = DropMedium{};
}

void* lockDropMemory(const DropMedium& medium) { return GlobalLock(globalOf(medium)); }

std::size_t dropMemorySize(const DropMedium& medium) { return GlobalSize(globalOf(medium)); }

void unlockDropMemory(const DropMedium& medium) { GlobalUnlock(globalOf(medium)); }

std::uint32_t dropFileCount(const DropMedium& medium) {
  // The all-ones index asks for the number of files instead of a name.
  return DragQueryFileA(static_cast<HDROP>(medium.memory), 0xFFFFFFFFu, nullptr, 0);
}

bool dropFileName(const DropMedium& medium, std::uint32_t index, char* name, std::size_t capacity) {
  if (!name || capacity == 0) return false;
  return DragQueryFileA(static_cast<HDROP>(medium.memory), index, name, UINT(capacity)) > 0;
}

// Replaces path with the shortcut's target, or leaves it as it was on failure. Needs COM
// initialised on the calling thread. The timeout travels in the upper 16 bits of the Resolve
// flags: 1000 ms becomes 0x03E80000, and 65535 is the most that fits.
bool resolveShortcut(char* path, std::size_t capacity, std::uint32_t timeoutMilliseconds) {
  if (!path || capacity == 0) return false;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return false;
  bool resolved = false;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH * 4];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, int(sizeof wide / sizeof wide[0])) > 0 &&
        SUCCEEDED(file->Load(wide, STGM_READ)) &&
        SUCCEEDED(link->Resolve(nullptr, DWORD(SLR_NO_UI | SLR_ANY_MATCH) | (timeoutMilliseconds << 16)))) {
      char* target = new (std::nothrow) char[capacity];
      // GetPath can return S_FALSE with no path, so only S_OK counts.
      if (target && link->GetPath(target, int(capacity), nullptr, SLGP_SHORTPATH) == S_OK) {
        std::size_t n = strnlen(target, capacity - 1);
        std::memcpy(path, target, n);
        path[n] = 0;
        resolved = true;
      }
      delete[] target;
    }
    file->Release();
  }
  link->Release();
  return resolved;
}

}  // namespace platform
