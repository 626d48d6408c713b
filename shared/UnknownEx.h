// The base of every component interface, the interface version rule and the factory-export
// convention every component library follows.
#pragma once

#include <windows.h>

#include <new>

// An interface version is four bytes, from the most significant: main, sub, third, low.
constexpr DWORD MakeInterfaceVersion(BYTE cbMain, BYTE cbSub, BYTE cbThird, BYTE cbLow) {
  return (DWORD(cbMain) << 24) | (DWORD(cbSub) << 16) | (DWORD(cbThird) << 8) | DWORD(cbLow);
}

// Every interface of the system is implemented and asked for at this version.
constexpr DWORD INTERFACE_VERSION_CURRENT = MakeInterfaceVersion(6, 1, 1, 0);
static_assert(INTERFACE_VERSION_CURRENT == 0x06010100);

// An object implementing dwImplementVer answers a request for dwQueryVer when main, sub and low
// bytes are equal and the asked third byte is not above its own.
constexpr bool InterfaceVersionCheck(DWORD dwQueryVer, DWORD dwImplementVer) {
  constexpr DWORD kFixedBytes = 0xFFFF00FF;
  if ((dwQueryVer & kFixedBytes) != (dwImplementVer & kFixedBytes)) return false;
  return ((dwQueryVer >> 8) & 0xFF) <= ((dwImplementVer >> 8) & 0xFF);
}

inline constexpr GUID IID_IUnknownEx = {0x5FEEC21E, 0xDBF3, 0x46F0, {0x9F, 0x57, 0xD1, 0xCD, 0x71, 0x1C, 0x46, 0xDE}};
constexpr DWORD VER_IUnknownEx = INTERFACE_VERSION_CURRENT;

// No reference count: whoever created an object, or received it from a factory, releases it
// exactly once; every other holder keeps a plain pointer.
struct IUnknownEx {
  virtual void Release() = 0;
  virtual void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) = 0;

 protected:
  ~IUnknownEx() = default;
};

// Inside QueryInterface: answer one implemented interface. Objects list their interfaces in
// their own order and end with QUERYINTERFACE_IUNKNOWNEX naming their primary interface.
#define QUERYINTERFACE(Interface, Guid, dwQueryVer)                                     \
  if ((Guid) == IID_##Interface && InterfaceVersionCheck((dwQueryVer), VER_##Interface)) \
    return static_cast<Interface*>(this);

#define QUERYINTERFACE_IUNKNOWNEX(BaseInterface, Guid, dwQueryVer)                      \
  if ((Guid) == IID_IUnknownEx && InterfaceVersionCheck((dwQueryVer), VER_IUnknownEx)) \
    return static_cast<IUnknownEx*>(static_cast<BaseInterface*>(this));

// Asks a listener handed over as IUnknownEx for the sink interface an operation needs.
template <class ISink>
ISink* QuerySinkInterface(IUnknownEx* pIUnknownEx, const GUID& Guid, DWORD dwQueryVer) {
  if (pIUnknownEx == nullptr) return nullptr;
  return static_cast<ISink*>(pIUnknownEx->QueryInterface(Guid, dwQueryVer));
}

// The body of an exported factory: construct, ask for the interface, and let no exception out;
// an object that does not answer is destroyed again.
template <class ObjectType>
void* CreateComponentObject(const GUID& Guid, DWORD dwInterfaceVer) noexcept {
  ObjectType* pObject = nullptr;
  try {
    pObject = new (std::nothrow) ObjectType();
    if (pObject == nullptr) throw TEXT("创建失败");
    void* pInterface = pObject->QueryInterface(Guid, dwInterfaceVer);
    if (pInterface == nullptr) throw TEXT("接口查询失败");
    return pInterface;
  } catch (...) {
    delete pObject;
  }
  return nullptr;
}

// The signature every factory of a component library exports, unmangled.
typedef void*(ModuleCreateProc)(const GUID& Guid, DWORD dwInterfaceVer);

// Declares and defines an exported factory, e.g. DECLARE_CREATE_MODULE(Crosslink, CCrosslink)
// gives CreateCrosslink.
#define DECLARE_CREATE_MODULE(FactorySuffix, ObjectType)                                         \
  extern "C" __declspec(dllexport) void* Create##FactorySuffix(const GUID& Guid, DWORD dwInterfaceVer) { \
    return CreateComponentObject<ObjectType>(Guid, dwInterfaceVer);                              \
  }
