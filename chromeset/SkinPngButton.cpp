/*
 * Keeps a button's position, visibility and current frame, and answers the mouse points its host
 * forwards. The current frame doubles as the press state: a press sets it, a move recomputes it,
 * and a release counts as a click only while it still shows pressed. SetButtonImage comes first,
 * as the hit area and the disabled frame follow from the image and frame count.
 */
#include "SkinPngButton.h"

namespace {
enum PngFrame { kFrameNormal = 0, kFrameHover = 1, kFramePressed = 2 };
}  // namespace

CSkinPngButton::CSkinPngButton()
    : m_ptButton(0, 0), m_nFrameWidth(0), m_nFrameHeight(0), m_nFrameCount(0), m_nDrawFrame(kFrameNormal),
      m_nShowCmd(SW_SHOW), m_bEnable(true) {}

CSkinPngButton::~CSkinPngButton() = default;

bool CSkinPngButton::SetButtonImage(LPCTSTR pszResource, HINSTANCE hInstance, CPoint ptPos, int nFrameCount) {
  // The frame width divides by the count.
  if (nFrameCount < 1) return false;
  m_nFrameCount = nFrameCount;
  m_ptButton = ptPos;
  m_PngImage.DestroyImage();
  if (hInstance)
    m_PngImage.LoadImageA(hInstance, pszResource);
  else
    m_PngImage.LoadImageA(pszResource);
  if (m_PngImage.IsNull()) return false;
  // A strip 120 wide with 4 frames gives 30, so the disabled frame, number 3, is drawn from x =
  // 90.
  m_nFrameWidth = m_PngImage.GetWidth() / nFrameCount;
  m_nFrameHeight = m_PngImage.GetHeight();
  return true;
}

bool CSkinPngButton::PtInMe(CPoint point) { return IsLive() && IsOnButton(point); }

CRect CSkinPngButton::GetButtonRect() {
  return CRect(m_ptButton.x, m_ptButton.y, m_ptButton.x + m_nFrameWidth, m_ptButton.y + m_nFrameHeight);
}

void CSkinPngButton::DrawPngButton(CDC* pDC) {
  if (m_PngImage.IsNull() || !IsVisableWindow()) return;
  m_PngImage.DrawImage(pDC, m_ptButton.x, m_ptButton.y, m_nFrameWidth, m_nFrameHeight, m_nFrameWidth * m_nDrawFrame, 0);
}

void CSkinPngButton::EnableWindow(bool bEnable) {
  m_bEnable = bEnable;
  m_nDrawFrame = bEnable ? kFrameNormal : m_nFrameCount - 1;
}

void CSkinPngButton::OnEventButtonDown(CPoint point) {
  if (IsLive() && IsOnButton(point)) m_nDrawFrame = kFramePressed;
}

bool CSkinPngButton::OnEventMouseMove(CPoint point) {
  if (!IsLive()) return false;
  const int nOldFrame = m_nDrawFrame;
  m_nDrawFrame = IsOnButton(point) ? kFrameHover : kFrameNormal;
  return nOldFrame != m_nDrawFrame;
}

// Leaves the frame at pressed; the next mouse move resets it.
bool CSkinPngButton::OnEventButtonUp(CPoint point) {
  return IsLive() && m_nDrawFrame == kFramePressed && IsOnButton(point);
}
