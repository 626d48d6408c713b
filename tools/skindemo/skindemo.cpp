// Shows the skinned controls dialog. With a display it runs live: drag it by its caption, hover
// and press its title buttons (maximise, restore, close), watch the frame's outer band fade in
// the layered companion, type in the skinned edits, drop the combo boxes, hover and click the
// hyperlink, switch tabs, drag the splitter, and change the skin colour with the S key or the
// right-button menu. Without one it saves screenshots at the default skin colour and at a
// changed one.
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "SkinControlsDialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pf/gdi.h"
#include "pf/user.h"

namespace {

bool saveShot(CSkinControlsDialog& dialog, const std::string& path) {
  pf::pumpUntilIdle();
  if (!pf::gdi::saveWindowPng(dialog.GetSafeHwnd(), path.c_str())) {
    std::fprintf(stderr, "skindemo: cannot save %s\n", path.c_str());
    return false;
  }
  std::printf("skinned dialog screenshot: %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CSkinRenderManager render;
  CSkinResourceManager resources;
  resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  CSkinControlsDialog dialog;

  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    dialog.m_OnClose = [&dialog] { dialog.EndDialog(IDCANCEL); };
    dialog.DoModal();
    return 0;
  }
  if (!dialog.Create(IDD_SKIN_CONTROLS)) {
    std::fprintf(stderr, "skindemo: the test dialog was not made\n");
    return 1;
  }
  dialog.ShowWindow(SW_SHOW);
  const std::string folder = argc > 1 ? argv[1] : ".";
  bool saved = saveShot(dialog, folder + "/skin_default.png");
  dialog.ApplySkin(1);
  saved = saveShot(dialog, folder + "/skin_green.png") && saved;
  dialog.DestroyWindow();
  return saved ? 0 : 1;
}
