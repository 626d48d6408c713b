/*
 * Tests the version rule for interfaces, the factories exported by ComponentProbe.dll, and the
 * ComponentHelper that loads a library, creates an object through it and releases that object. The
 * probe library records what happens to its objects, by serial number, in an event log. Tests
 * compare the log as one string, which pins down both the events and their order. The fixture
 * resets the library before each test, so serials start again at 1.
 */
#include "ComponentHelper.h"
#include "ICrosslink.h"
#include "probe/ProbeComponent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct VersionCase {
  DWORD dwQueryVer;
  bool bAnswered;
};

class VersionRule : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionRule, ImplementedAtCurrentVersion) {
  EXPECT_EQ(InterfaceVersionCheck(GetParam().dwQueryVer, INTERFACE_VERSION_CURRENT), GetParam().bAnswered)
      << std::hex << GetParam().dwQueryVer;
}

// Seen against 0x06010100, the answered versions differ at most by a lower third byte. A change in
// either of the top two bytes, a higher third byte or a last byte other than 0 is refused. The
// 0xFF and 0x80 cases would slip through a comparison that took the third byte as signed, where
// they are -1 and -128.
INSTANTIATE_TEST_SUITE_P(Bytes, VersionRule,
                         ::testing::Values(VersionCase{0x06010100, true}, VersionCase{0x06010000, true},
                                           VersionCase{0x06010200, false}, VersionCase{0x07010100, false},
                                           VersionCase{0x05010100, false}, VersionCase{0x06020100, false},
                                           VersionCase{0x06000100, false}, VersionCase{0x06010101, false},
                                           VersionCase{0x0601FF00, false}, VersionCase{0x06018000, false}),
                         [](const ::testing::TestParamInfo<VersionCase>& Info) {
                           // googletest needs unique names of letters and digits here. "Asked",
                           // eight hex digits and the terminator take 14 of the 16 bytes.
                           char szName[16];
                           std::snprintf(szName, sizeof(szName), "Asked%08X", Info.param.dwQueryVer);
                           return std::string(szName);
                         });

// Binds and drives the probe library; the test keeps its own reference to the library so that
// its event log survives the record freeing it.
class ComponentBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hProbe = LoadLibraryA("ComponentProbe.dll");
    ASSERT_NE(m_hProbe, nullptr);
    m_pEventLog = GetExportedProc<ProbeEventLogProc>(m_hProbe, "ProbeEventLog");
    auto* pReset = GetExportedProc<ProbeResetProc>(m_hProbe, "ProbeReset");
    ASSERT_NE(m_pEventLog, nullptr);
    ASSERT_NE(pReset, nullptr);
    // Without the reset, serials and log entries of an earlier test could carry over while the
    // library stays loaded.
    pReset();
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so the handle may still be null.
    if (m_hProbe != nullptr) FreeLibrary(m_hProbe);
  }
  // The text comes from the library, so this may be called only while m_hProbe is held; the
  // returned string is a copy.
  std::string EventLog() const { return m_pEventLog(); }
  static ModuleCreateProc* Factory(HINSTANCE hModule, const char* pszName) {
    return GetExportedProc<ModuleCreateProc>(hModule, pszName);
  }

  HINSTANCE m_hProbe = nullptr;
  ProbeEventLogProc* m_pEventLog = nullptr;
};

TEST_F(ComponentBinding, FactoryAnswersOnlyTheRuleAndDestroysWhatItCannotHandOut) {
  ModuleCreateProc* pCreate = Factory(m_hProbe, "CreateProbeComponent");
  ASSERT_NE(pCreate, nullptr);

  auto* pProbe = static_cast<IProbeComponent*>(pCreate(IID_IProbeComponent, 0x06010000));
  ASSERT_NE(pProbe, nullptr);
  EXPECT_EQ(pProbe->GetSerial(), 1);
  // The object answers for IID_IUnknownEx with its own address, while a version too high or an
  // interface it lacks gives null.
  EXPECT_EQ(pProbe->QueryInterface(IID_IUnknownEx, 0x06010100), static_cast<void*>(pProbe));
  EXPECT_EQ(pProbe->QueryInterface(IID_IUnknownEx, 0x06010200), nullptr);
  EXPECT_EQ(pProbe->QueryInterface(IID_ICrosslink, 0x06010100), nullptr);
  pProbe->Release();

  // From here each request is refused for a different reason: a higher third byte, another first
  // byte, a foreign interface, and a factory that fails although the request is valid.
  EXPECT_EQ(pCreate(IID_IProbeComponent, 0x06010200), nullptr);
  EXPECT_EQ(pCreate(IID_IUnknownEx, 0x07010100), nullptr);
  EXPECT_EQ(pCreate(IID_ICrosslinkSink, 0x06010100), nullptr);
  ModuleCreateProc* pFailing = Factory(m_hProbe, "CreateProbeFailingComponent");
  ASSERT_NE(pFailing, nullptr);
  EXPECT_EQ(pFailing(IID_IProbeComponent, 0x06010100), nullptr);
  // Object 1 was handed out and released by the test, hence R1. The four refused calls made
  // objects 2 to 5, and each shows a D instead, so none was left behind.
  EXPECT_EQ(EventLog(), "C1 R1 C2 D2 C3 D3 C4 D4 C5 D5");
}

TEST_F(ComponentBinding, BindsReleasesBeforeRebindingAndReleasesOnDestruction) {
  {
    ComponentHelper<IProbeComponent> Helper(IID_IProbeComponent, VER_IProbeComponent, "ComponentProbe.dll",
                                            "CreateProbeComponent");
    EXPECT_EQ(Helper.GetInterface(), nullptr);
    EXPECT_EQ(Helper.GetDllInstance(), nullptr);
    ASSERT_TRUE(Helper.CreateInstance()) << Helper.GetErrorDescribe();
    EXPECT_EQ(Helper->GetSerial(), 1);
    EXPECT_STREQ(Helper.GetErrorDescribe(), "");
    // Binding again must end object 1 before object 2 is made, which the log shows as R1 standing
    // before C2.
    ASSERT_TRUE(Helper.CreateInstance());
    EXPECT_EQ(Helper->GetSerial(), 2);
    EXPECT_NE(Helper.GetDllInstance(), nullptr);
    EXPECT_EQ(EventLog(), "C1 R1 C2");
  }
  // Leaving the block destroyed the helper, which adds R2 without any call from the test.
  EXPECT_EQ(EventLog(), "C1 R1 C2 R2");
}

TEST_F(ComponentBinding, EveryFailureLeavesItsTextAndNoObject) {
  struct FailureCase {
    const char* pszModule;
    const char* pszCreateProc;
    DWORD dwVersion;
    const char* pszExpectedText;
    bool bModuleHeld;
  };
  // The cases follow the steps of binding: loading the library, finding the export, a factory that
  // returns null, then one that throws a text and one that throws something else. Only the first
  // ends without a library held.
  const FailureCase cases[] = {
      {"NoSuchModule.dll", "CreateProbeComponent", 0x06010100, "“NoSuchModule.dll”模块加载失败", false},
      {"ComponentProbe.dll", "CreateMissing", 0x06010100, "找不到组件创建函数“CreateMissing”", true},
      {"ComponentProbe.dll", "CreateProbeComponent", 0x06010200, "调用函数“CreateProbeComponent”生成对象失败",
       true},
      {"ComponentProbe.dll", "CreateProbeThrowingText", 0x06010100, "由于“内存不足”，组件创建失败", true},
      {"ComponentProbe.dll", "CreateProbeThrowingOther", 0x06010100,
       "组件创建函数“CreateProbeThrowingOther”产生未知异常错误，组件创建失败", true},
  };
  for (const FailureCase& c : cases) {
    // A new helper for each case keeps the library and text of one failure from passing as those
    // of the next.
    ComponentHelper<IProbeComponent> Helper(IID_IProbeComponent, c.dwVersion, c.pszModule, c.pszCreateProc);
    EXPECT_FALSE(Helper.CreateInstance()) << c.pszCreateProc;
    EXPECT_STREQ(Helper.GetErrorDescribe(), c.pszExpectedText);
    EXPECT_EQ(Helper.GetInterface(), nullptr);
    EXPECT_EQ(Helper.GetDllInstance() != nullptr, c.bModuleHeld) << c.pszCreateProc;
  }
}

TEST(ComponentText, LongNamesAreCutToTheFieldWithoutSplittingACharacter) {
  std::string strModule(300, 'm');
  ComponentHelper<IProbeComponent> Helper(IID_IProbeComponent, VER_IProbeComponent, strModule.c_str(), "CreateX");
  EXPECT_FALSE(Helper.CreateInstance());
  // "“" is two bytes, the name fills the rest of the 127 usable bytes.
  EXPECT_EQ(std::string(Helper.GetErrorDescribe()), "“" + std::string(125, 'm'));

  // Five bytes are usable: "a" takes one and the next two characters two each, which fills them
  // exactly.
  char szText[6];
  FormatComponentText(szText, sizeof(szText), "%s", "a桔川豆");
  EXPECT_STREQ(szText, "a桔川");
  // Here four bytes are taken and the next character needs two, so the fifth stays unused rather
  // than hold half a character.
  FormatComponentText(szText, sizeof(szText), "%s", "ab桔川豆");
  EXPECT_STREQ(szText, "ab桔");
}

}  // namespace
