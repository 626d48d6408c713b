// Binds a component by library name and factory name: loads the library, finds the exported
// factory and asks it for one interface at one version. The record owns the object it holds.
#pragma once

#include "GbkText.h"
#include "UnknownEx.h"

#include <cstdarg>
#include <cstdio>

// A function a library exports under that name, typed, or null.
template <class ProcType>
ProcType* GetExportedProc(HMODULE hModule, LPCSTR pszProcName) {
  return reinterpret_cast<ProcType*>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, pszProcName)));
}

class ComponentHelperBase {
 public:
  virtual ~ComponentHelperBase() = default;
};

// Formats into a fixed text field, cut to fit without leaving half of a double-byte character.
inline void FormatComponentText(char* pszText, size_t cchText, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  int nWritten = std::vsnprintf(pszText, cchText, pszFormat, args);
  va_end(args);
  if (nWritten < 0) {
    pszText[0] = 0;
    return;
  }
  size_t cchUsed = static_cast<size_t>(nWritten) < cchText ? static_cast<size_t>(nWritten) : cchText - 1;
  pszText[GbkBoundaryLength(pszText, static_cast<size_t>(nWritten), cchUsed)] = 0;
}

template <class IModuleInterface>
class ComponentHelper : public ComponentHelperBase {
 public:
  ComponentHelper(const GUID& Guid, DWORD dwVersion, LPCSTR pszModuleDllName, LPCSTR pszCreateProc)
      : m_pGuid(&Guid), m_dwVersion(dwVersion) {
    FormatComponentText(m_szCreateProc, sizeof(m_szCreateProc), "%s", pszCreateProc);
    FormatComponentText(m_szModuleDllName, sizeof(m_szModuleDllName), "%s", pszModuleDllName);
  }
  ~ComponentHelper() override {
    m_szDescribe[0] = 0;
    CloseInstance();
  }
  ComponentHelper(const ComponentHelper&) = delete;
  ComponentHelper& operator=(const ComponentHelper&) = delete;

  // Binds anew: an object and library held from before are released first.
  bool CreateInstance() {
    m_szDescribe[0] = 0;
    CloseInstance();
    try {
      m_hDllInstance = LoadLibraryA(m_szModuleDllName);
      if (m_hDllInstance == nullptr) {
        Describe("“%s”模块加载失败", m_szModuleDllName);
        return false;
      }
      auto* pCreateProc = GetExportedProc<ModuleCreateProc>(m_hDllInstance, m_szCreateProc);
      if (pCreateProc == nullptr) {
        Describe("找不到组件创建函数“%s”", m_szCreateProc);
        return false;
      }
      m_pIModuleInterface = static_cast<IModuleInterface*>(pCreateProc(*m_pGuid, m_dwVersion));
      if (m_pIModuleInterface == nullptr) {
        Describe("调用函数“%s”生成对象失败", m_szCreateProc);
        return false;
      }
      return true;
    } catch (LPCSTR pszError) {
      Describe("由于“%s”，组件创建失败", pszError);
    } catch (...) {
      Describe("组件创建函数“%s”产生未知异常错误，组件创建失败", m_szCreateProc);
    }
    return false;
  }

  IModuleInterface* GetInterface() const { return m_pIModuleInterface; }
  IModuleInterface* operator->() const { return m_pIModuleInterface; }
  HINSTANCE GetDllInstance() const { return m_hDllInstance; }
  LPCSTR GetErrorDescribe() const { return m_szDescribe; }

 private:
  void CloseInstance() {
    if (m_pIModuleInterface != nullptr) {
      m_pIModuleInterface->Release();
      m_pIModuleInterface = nullptr;
    }
    if (m_hDllInstance != nullptr) {
      FreeLibrary(m_hDllInstance);
      m_hDllInstance = nullptr;
    }
  }

  template <class... Args>
  void Describe(const char* pszFormat, Args... args) {
    FormatComponentText(m_szDescribe, sizeof(m_szDescribe), pszFormat, args...);
  }

  const GUID* m_pGuid;
  DWORD m_dwVersion;
  char m_szCreateProc[32] = {};
  char m_szModuleDllName[MAX_PATH] = {};
  HINSTANCE m_hDllInstance = nullptr;
  IModuleInterface* m_pIModuleInterface = nullptr;
  char m_szDescribe[128] = {};
};
