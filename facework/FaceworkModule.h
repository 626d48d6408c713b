// This library's own module: its faces, frames, cursor, buttons and dialogs load through it.
#pragma once

#include <windows.h>

HINSTANCE FaceworkInstance();

// Makes this library the place dialogs load from while it lives, and puts back the module that
// was there before when it ends (also when the dialog could not be made).
class CFaceworkResourceScope {
 public:
  CFaceworkResourceScope();
  ~CFaceworkResourceScope();
  CFaceworkResourceScope(const CFaceworkResourceScope&) = delete;
  CFaceworkResourceScope& operator=(const CFaceworkResourceScope&) = delete;

 private:
  HINSTANCE m_hPrevious;
};
