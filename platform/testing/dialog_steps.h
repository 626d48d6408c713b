// Drives a modal dialog from a test: steps run from inside its modal loop, one a timer tick,
// each once the dialog (class "#32770") with the given title shows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tq {

using DialogStep = std::function<void(HWND dialog)>;

// The steps still to run; a step may put more in front.
inline std::vector<DialogStep>& dialogSteps() {
  static std::vector<DialogStep> steps;
  return steps;
}

inline std::string& dialogStepsTitle() {
  static std::string title;
  return title;
}

// This process's dialog with the title: tests running at once each have their own.
inline HWND ownDialogTitled(const std::string& title) {
  for (HWND dialog = FindWindowEx(nullptr, nullptr, "#32770", title.c_str()); dialog;
       dialog = FindWindowEx(nullptr, dialog, "#32770", title.c_str())) {
    DWORD process = 0;
    GetWindowThreadProcessId(dialog, &process);
    if (process == GetCurrentProcessId()) return dialog;
  }
  return nullptr;
}

inline void CALLBACK runDialogStep(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = ownDialogTitled(dialogStepsTitle());
  if (!dialog || !IsWindowVisible(dialog)) return;
  if (dialogSteps().empty()) {
    KillTimer(nullptr, timer);
    return;
  }
  DialogStep step = dialogSteps().front();
  dialogSteps().erase(dialogSteps().begin());
  step(dialog);
}

// Calls `show`, which runs the dialog titled `title` modally, with `steps` run inside it, and
// answers what `show` answered; the steps that did not run are left in dialogSteps().
template <class Show>
auto withDialogSteps(const std::string& title, std::vector<DialogStep> steps, Show show) {
  dialogStepsTitle() = title;
  dialogSteps() = std::move(steps);
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, runDialogStep);
  const auto result = show();
  KillTimer(nullptr, timer);
  return result;
}

}  // namespace tq
