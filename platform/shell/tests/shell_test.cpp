// The shell: which addresses ShellExecute opens, the special folders, link files written and
// read back, the tray registry and WAVE sounds through the recorder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pf/gdi.h"
#include "pf/path.h"
#include "pf/shell.h"
#include "pf/text.h"
#include "pf/user.h"

namespace {

// Drives the shell's public calls with the outside world replaced: addresses go to a lambda,
// special folders to a temporary directory, sounds to a recorder and tray clicks to a hidden
// window. The opener, the recorder and the environment variables belong to the whole process, so
// the tests that set them clear them again, and the last sound test relies on finding no recorder.
// Tray callbacks arrive through the message queue, which must be pumped before the owner window's
// user data is checked.
INT_PTR shellOpen(const char* file, const char* operation = "open", const char* parameters = nullptr) {
  return reinterpret_cast<INT_PTR>(ShellExecute(nullptr, operation, file, parameters, nullptr, SW_SHOWNORMAL));
}

// Accepted addresses are collected by the opener and compared at the end, so a refused one that
// slipped through would show up in the list even if its return value looked right.
TEST(ShellExecuteTest, OpensOnlyWebAddresses) {
  std::vector<std::string> opened;
  pf::setWebOpener([&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // ShellExecute reports success as a value above 32; error codes lie at or below it.
  EXPECT_GT(shellOpen("http://127.0.0.1/page?x=1"), 32);
  // The scheme is matched without regard to case and a null operation counts as open. The address
  // must still reach the opener with its capitals unchanged.
  EXPECT_GT(shellOpen("HTTPS://localhost/a", nullptr), 32);
  struct Refused {
    const char* file;
    const char* operation;
    const char* parameters;
  };
  // Each row breaks one rule: a scheme other than http or https, a missing host, a space or
  // control character, an operation other than open, or extra parameters.
  const Refused refused[] = {
      {"file:///etc/passwd", "open", nullptr},  {"C:\\Windows\\notepad.exe", "open", nullptr},
      {"Kickoff.exe", nullptr, nullptr},        {"javascript:alert(1)", "open", nullptr},
      {"http://", "open", nullptr},             {"http:///path", "open", nullptr},
      {"http://a b", "open", nullptr},          {"http://host/\n--x", "open", nullptr},
      {"http://localhost/", "print", nullptr},  {"http://localhost/", "open", "--new-window"},
      {"", "open", nullptr},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(shellOpen(r.file, r.operation, r.parameters), SE_ERR_ACCESSDENIED) << r.file;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1/page?x=1", "HTTPS://localhost/a"}));

  pf::setWebOpener([](const std::string&) { return false; });  // no opener on this desktop
  EXPECT_EQ(shellOpen("https://localhost/"), SE_ERR_NOASSOC);
  // An empty function brings back the default route through the desktop's opener.
  pf::setWebOpener({});
}

class ShellFolderTest : public ::testing::Test {
 protected:
  // The process ID keeps parallel test runs apart. Only the root is made here; the two folders
  // that the variables name are left missing, so that creation on request can be seen.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("tqshell." + std::to_string(getpid()));
    std::filesystem::create_directories(root_);
    setenv("TQ_DESKTOP_DIR", (root_ / "Desktop").c_str(), 1);
    setenv("TQ_APPDATA_DIR", (root_ / "data").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TQ_DESKTOP_DIR");
    unsetenv("TQ_APPDATA_DIR");
    std::filesystem::remove_all(root_);
  }
  // Expected values go through the same host-to-system translation as the code's results, so the
  // tests do not depend on how a system path is spelled.
  std::string systemPath(const std::filesystem::path& host) {
    std::string path;
    EXPECT_TRUE(pf::systemPathFromHost(host.string(), path));
    return path;
  }
  std::filesystem::path root_;
};

TEST_F(ShellFolderTest, SpecialFoldersComeFromTheEnvironmentAndAreMadeOnRequest) {
  char path[MAX_PATH];
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE));  // missing, not made
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE));
  EXPECT_EQ(path, systemPath(root_ / "Desktop"));
  // Succeeds without the create flag because the call before it made the folder; both desktop
  // numbers lead to the same place.
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_DESKTOP, FALSE));
  EXPECT_EQ(path, systemPath(root_ / "Desktop"));
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_APPDATA, TRUE));
  EXPECT_EQ(path, systemPath(root_ / "data"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "data"));
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x0005, FALSE));  // a folder the layer has none of
}

// Ties CoUninitialize to the end of the scope, so it also runs when a failed ASSERT leaves the
// test early.
struct ComThread {
  ComThread() { CoInitialize(nullptr); }
  ~ComThread() { CoUninitialize(); }
};

std::wstring wide(const std::string& ansi) { return pf::ansiToWide(ansi.c_str(), ansi.size()); }

// Follows one link through its life: set, saved, loaded into a second object, changed and saved
// back, then kept intact through three failed loads.
TEST_F(ShellFolderTest, ALinkIsWrittenReadBackAndChanged) {
  IShellLink* link = nullptr;
  ComThread com;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLink,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  ASSERT_EQ(link->SetPath("\\游戏\\vi_Dad.exe"), S_OK);
  ASSERT_EQ(link->SetWorkingDirectory("\\游戏"), S_OK);
  ASSERT_EQ(link->SetIconLocation("\\游戏\\vi_Dad.exe", 2), S_OK);
  // A field takes one line in the link file, so a value with a line break is refused.
  EXPECT_EQ(link->SetDescription("two\nlines"), E_INVALIDARG);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  // The setters above marked the object dirty; the remembered save below clears it.
  EXPECT_EQ(file->IsDirty(), S_OK);
  const std::string linkName = systemPath(root_ / "game.lnk");
  ASSERT_EQ(file->Save(wide(linkName).c_str(), TRUE), S_OK);
  EXPECT_EQ(file->IsDirty(), S_FALSE);
  // Both pointers refer to the same object, and each holds a reference of its own, so both must be
  // released.
  file->Release();
  link->Release();

  IShellLink* again = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLink,
                             reinterpret_cast<void**>(&again)),
            S_OK);
  IPersistFile* reader = nullptr;
  ASSERT_EQ(again->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&reader)), S_OK);
  // A fresh object starts empty, so the values checked below can only have come from the file.
  ASSERT_EQ(reader->Load(wide(linkName).c_str(), STGM_READWRITE), S_OK);
  char text[MAX_PATH];
  // Receives the file name alone, without the folder, beside the full path in text.
  WIN32_FIND_DATA found{};
  ASSERT_EQ(again->GetPath(text, MAX_PATH, &found, SLGP_UNCPRIORITY), S_OK);
  EXPECT_STREQ(text, "\\游戏\\vi_Dad.exe");
  EXPECT_STREQ(found.cFileName, "vi_Dad.exe");
  int icon = -1;
  ASSERT_EQ(again->GetIconLocation(text, MAX_PATH, &icon), S_OK);
  EXPECT_STREQ(text, "\\游戏\\vi_Dad.exe");
  EXPECT_EQ(icon, 2);
  again->SetPath("\\游戏\\Kickoff.exe");
  ASSERT_EQ(reader->Save(nullptr, TRUE), S_OK);  // back to the file it came from
  // Read through the host path and not through the layer, which shows that the save landed in the
  // real file and began with the magic line.
  std::ifstream saved(root_ / "game.lnk");
  std::string first;
  std::getline(saved, first);
  EXPECT_EQ(first, "TQLINK 1");

  std::ofstream(root_ / "notes.txt") << "not a link\n";
  // The file can be read but its first line is not the magic one, so the failure comes from
  // parsing. The missing file after it fails earlier, with a code made from the Win32 error.
  EXPECT_EQ(reader->Load(wide(systemPath(root_ / "notes.txt")).c_str(), STGM_READ), E_FAIL);
  EXPECT_NE(reader->Load(wide(systemPath(root_ / "missing.lnk")).c_str(), STGM_READ), S_OK);
  ASSERT_EQ(again->GetPath(text, MAX_PATH, nullptr, 0), S_OK);  // a failed load changes nothing
  EXPECT_STREQ(text, "\\游戏\\Kickoff.exe");
  // 400 characters are past the field bound of 259, so the load fails even though the magic line
  // is right.
  std::ofstream(root_ / "long.lnk") << "TQLINK 1\nPath=" << std::string(400, 'a') << "\n";
  EXPECT_EQ(reader->Load(wide(systemPath(root_ / "long.lnk")).c_str(), STGM_READ), E_FAIL);
  reader->Release();
  again->Release();
}

// Packs the icon's ID and the mouse message into one number: ID 7 gives 7 * 0x10000 plus the
// message. Each callback overwrites the one before, so only the last can be checked.
LRESULT CALLBACK trayOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 100) {
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam * 0x10000 + lParam));
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A hidden window whose user data holds the last callback it was posted: ID and message.
HWND trayOwner() {
  // Both tray tests register this class. The second registration may fail because the name is
  // taken, which does no harm: the window is created from the class already there.
  WNDCLASS wc{};
  wc.lpfnWndProc = trayOwnerProc;
  wc.lpszClassName = "TqTrayOwner";
  RegisterClass(&wc);
  return CreateWindowEx(0, "TqTrayOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Walks one icon through the registry: added once, changed in part, clicked, then deleted. The
// repeated and malformed calls between must fail and leave the entry as it was.
TEST(TrayTest, TheRegistrySeesAddModifyDeleteAndClicksReachTheOwner) {
  HWND owner = trayOwner();
  NOTIFYICONDATA data{};
  data.cbSize = NOTIFYICONDATA_V1_SIZE;
  data.hWnd = owner;
  data.uID = 7;
  data.uFlags = NIF_ICON;
  // A made-up handle; the test compares its value and never uses it as a picture.
  data.hIcon = reinterpret_cast<HICON>(0x55);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data));  // once
  ASSERT_EQ(pf::trayIcons().size(), 1u);
  EXPECT_FALSE(pf::clickTrayIcon(owner, 7, WM_LBUTTONDOWN));  // no callback message yet

  // The icon flag is left out on purpose: the modify call must change the message and the tip and
  // keep the icon set before.
  data.uFlags = NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = WM_USER + 100;
  std::memset(data.szTip, 'x', sizeof(data.szTip));  // unterminated: at most 63 characters count
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
  pf::TrayIcon icon = pf::trayIcons().at(0);
  EXPECT_EQ(icon.icon, reinterpret_cast<HICON>(0x55));
  EXPECT_EQ(icon.tip, std::string(63, 'x'));
  EXPECT_EQ(icon.callbackMessage, static_cast<UINT>(WM_USER + 100));

  ASSERT_TRUE(pf::clickTrayIcon(owner, 7, WM_RBUTTONUP));
  // The click only queues the callback, so the owner's user data changes once the loop below has
  // dispatched it.
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(GetWindowLongPtr(owner, GWLP_USERDATA), 7 * 0x10000 + WM_RBUTTONUP);

  // The size is checked before the delete acts. The icon must still be there afterwards, or the
  // proper delete below would fail.
  data.cbSize = 20;
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data));  // a record too short
  data.cbSize = NOTIFYICONDATA_V1_SIZE;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data));
  // Changing a deleted icon fails; it does not add it again.
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &data));
  EXPECT_TRUE(pf::trayIcons().empty());
  DestroyWindow(owner);
}

// An icon picture of one opaque colour (icons are 32-bit pictures with their alpha).
HICON solidIcon(int size, COLORREF colour) {
  BITMAPINFO bi{};
  // The negative height makes the rows run from the top down, and 32 bits a pixel leave no padding
  // between them, so the pixels can be filled as one plain array.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixel = static_cast<uint32_t*>(bits);
  for (int i = 0; i < size * size; ++i)
    pixel[i] = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  return reinterpret_cast<HICON>(picture);
}

// Checks the visible side of the tray: the window appears with the first icon, grows with the
// second, passes clicks to the owner under the right ID and goes with the last icon.
TEST(TrayTest, TheLayersStatusAreaShowsTheIconsAndPassesTheMouseOn) {
  HWND owner = trayOwner();
  EXPECT_EQ(pf::trayAreaWindow(), nullptr);
  NOTIFYICONDATA data{};
  data.cbSize = NOTIFYICONDATA_V1_SIZE;
  data.hWnd = owner;
  data.uID = 7;
  data.uFlags = NIF_ICON | NIF_MESSAGE;
  data.uCallbackMessage = WM_USER + 100;
  const int size = GetSystemMetrics(SM_CXSMICON);
  data.hIcon = solidIcon(size, RGB(200, 0, 0));
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
  // The area window is looked up only after pending messages have been handled.
  pf::pumpUntilIdle();
  HWND area = pf::trayAreaWindow();
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(IsWindowVisible(area));
  EXPECT_TRUE(GetWindowLong(area, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT work{}, shown{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(area, &shown);
  EXPECT_EQ(shown.right, work.right);  // at the bottom right
  EXPECT_EQ(shown.bottom, work.bottom);
  // Kept as the base width for the check after the second icon is added.
  const int oneIcon = shown.right - shown.left;

  // The icon is drawn in its place, and the mouse over it reaches the owner.
  auto surface = pf::gdi::windowSurface(area);
  ASSERT_TRUE(surface);
  // The picture starts 4 pixels in from the left and top edges. Red 200 is 0xC8, so a drawn pixel
  // reads 0xC80000 once the mask has dropped its top byte; every pixel of the square must match.
  int drawn = 0;
  for (int y = 4; y < 4 + size; ++y)
    for (int x = 4; x < 4 + size; ++x) drawn += (surface->rawAt(x, y) & 0xFFFFFF) == 0xC80000;
  EXPECT_EQ(drawn, size * size);
  // The middle of the first icon in screen coordinates; with 16-pixel icons it lies 4 + 8 = 12
  // pixels in from the corner.
  const POINT first{shown.left + 4 + size / 2, shown.top + 4 + size / 2};
  pf::injectMouse(WM_LBUTTONDOWN, first, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, first);
  pf::pumpUntilIdle();
  // The press and the release are both passed on; the release comes last, so it is the one left in
  // the user data.
  EXPECT_EQ(GetWindowLongPtr(owner, GWLP_USERDATA), 7 * 0x10000 + WM_LBUTTONUP);
  EXPECT_NE(GetActiveWindow(), area);  // the area never takes the activation

  // A second icon widens the area to its left.
  data.uID = 8;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
  pf::pumpUntilIdle();
  GetWindowRect(area, &shown);
  // Each further icon adds its own width and a gap of 4 pixels: 20 more for a 16-pixel icon.
  EXPECT_EQ(shown.right - shown.left, oneIcon + size + 4);
  // Past the first icon and the gap: with 16-pixel icons, 4 + 16 + 4 + 8 = 32 pixels from the left
  // edge.
  const POINT second{shown.left + 4 + size + 4 + size / 2, shown.top + 4 + size / 2};
  pf::injectMouse(WM_RBUTTONDOWN, second, MK_RBUTTON);
  pf::injectMouse(WM_RBUTTONUP, second);
  pf::pumpUntilIdle();
  EXPECT_EQ(GetWindowLongPtr(owner, GWLP_USERDATA), 8 * 0x10000 + WM_RBUTTONUP);

  // The area goes with the last icon.
  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
  // The record still carries ID 8 from the second icon, so the ID is set back to delete the first.
  data.uID = 7;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
  pf::pumpUntilIdle();
  EXPECT_EQ(pf::trayAreaWindow(), nullptr);
  // Both entries used this one picture, so it is destroyed only after both have been deleted.
  DestroyIcon(data.hIcon);
  DestroyWindow(owner);
}

// Sends the same sound through each of the three sources and checks what the recorder is told. The
// recorder stands in for the device, so the test needs no audio hardware and does not wait for
// playback.
TEST(SoundTest, WaveResourcesFilesAndMemoryReachTheRecorder) {
  std::vector<pf::PlayedSound> played;
  // The lambda refers to a local vector, so the recorder must be cleared before the test returns.
  pf::setSoundRecorder([&played](const pf::PlayedSound& sound) { played.push_back(sound); });
  HMODULE self = GetModuleHandle(nullptr);
  ASSERT_TRUE(PlaySound("BEEP", self, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT));
  // A missing resource fails before the recorder is reached and adds no entry to the list.
  EXPECT_FALSE(PlaySound("NOSUCH", self, SND_RESOURCE | SND_ASYNC));

  HRSRC found = FindResource(self, "BEEP", "WAVE");
  ASSERT_NE(found, nullptr);
  auto* bytes = static_cast<const char*>(LockResource(LoadResource(self, found)));
  // Passes the resource's own bytes as a memory sound; no length goes with them, so it has to come
  // from the RIFF header.
  ASSERT_TRUE(PlaySound(bytes, nullptr, SND_MEMORY | SND_ASYNC | SND_LOOP));
  // A null name is a request to stop. It succeeds and is recorded as an entry of its own.
  EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));

  const std::filesystem::path wav = std::filesystem::temp_directory_path() / ("tqbeep." + std::to_string(getpid()));
  std::ofstream(wav, std::ios::binary).write(bytes, SizeofResource(self, found));
  std::string name;
  ASSERT_TRUE(pf::systemPathFromHost(wav.string(), name));
  EXPECT_TRUE(PlaySound(name.c_str(), nullptr, SND_FILENAME | SND_SYNC));
  std::ofstream(wav, std::ios::binary) << "RIFF\x04\0\0\0WAVE";  // no format, no samples
  EXPECT_FALSE(PlaySound(name.c_str(), nullptr, SND_FILENAME | SND_SYNC));
  // The file was found and read, so the error is about its format and not about a missing file.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
  std::filesystem::remove(wav);
  EXPECT_TRUE(PlaySound(nullptr, nullptr, SND_PURGE));
  pf::setSoundRecorder({});

  // Three sounds and two stops; the two failed calls left nothing.
  ASSERT_EQ(played.size(), 5u);
  EXPECT_EQ(played[0].source, "resource:BEEP");
  EXPECT_EQ(played[0].flags, static_cast<DWORD>(SND_RESOURCE | SND_ASYNC | SND_NODEFAULT));
  EXPECT_EQ(played[0].channels, 1);
  EXPECT_EQ(played[0].samplesPerSecond, 8000);
  EXPECT_EQ(played[0].bitsPerSample, 8);
  EXPECT_EQ(played[0].dataBytes, 400u);
  EXPECT_EQ(played[1].source, "memory");
  EXPECT_EQ(played[1].dataBytes, 400u);
  EXPECT_TRUE(played[2].stop);
  // The source keeps the name as the caller gave it, in the layer's form and not as a host path.
  EXPECT_EQ(played[3].source, "file:" + name);
  EXPECT_TRUE(played[4].stop);
}

// Goes to the real player, whose failure to open a device PlaySound does not report. The sound is
// asynchronous, so the test does not wait for it, and the null call then stops whatever may be
// playing.
TEST(SoundTest, WithoutARecorderAndWithoutADeviceItIsSilentButSucceeds) {
  HMODULE self = GetModuleHandle(nullptr);
  EXPECT_TRUE(PlaySound("BEEP", self, SND_RESOURCE | SND_ASYNC));
  EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
}

}  // namespace
