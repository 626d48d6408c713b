// The colour records of the edit, combo box and hyperlink controls.
#include "SkinComboBox.h"
#include "SkinEdit.h"
#include "SkinHyperLink.h"
#include "SkinPaint.h"

// Colour and size records that start with neutral values and get their fixed ones from
// Initialization, which ignores the render manager it is passed. The edit's record also rebuilds
// two brushes from its background colours, so the colours must be assigned before the brushes.
// Combo boxes read their record while painting, so Initialization has to run before the first
// paint.
CSkinEditAttribute::CSkinEditAttribute()
    : m_crEnableBK(kNoColor), m_crDisableBK(kNoColor), m_crEnableText(kNoColor), m_crDisableText(kNoColor),
      m_crEnableBorder(kNoColor), m_crDisableBorder(kNoColor) {}

CSkinEditAttribute::~CSkinEditAttribute() = default;

bool CSkinEditAttribute::Initialization(CSkinRenderManager*) {
  m_crEnableBK = RGB(255, 255, 255);
  m_crDisableBK = RGB(125, 125, 125);
  m_crEnableText = RGB(10, 10, 10);
  m_crDisableText = RGB(50, 50, 50);
  m_crEnableBorder = RGB(0x5C, 0x64, 0x69);
  m_crDisableBorder = GetSysColor(COLOR_WINDOW);
  RecreateBrush(m_brEnable, m_crEnableBK);
  RecreateBrush(m_brDisable, m_crDisableBK);
  return true;
}

CSkinComboBoxAttribute::CSkinComboBoxAttribute()
    : m_uButtonWidth(0), m_crEnableBK(0), m_crEnableBorder(0), m_crDisableBorder(0) {}

CSkinComboBoxAttribute::~CSkinComboBoxAttribute() = default;

bool CSkinComboBoxAttribute::Initialization(CSkinRenderManager*) {
  // Until this runs the width is 0, which a combo box attached earlier would have taken for its
  // drop button.
  m_uButtonWidth = 16;
  m_crEnableBK = RGB(255, 255, 255);
  m_crEnableBorder = RGB(0x5C, 0x64, 0x69);
  m_crDisableBorder = RGB(0x5C, 0x64, 0x69);
  return true;
}

CSkinHyperLinkAttribute::CSkinHyperLinkAttribute()
    : m_crBackColor(kNoColor), m_crHoverText(kNoColor), m_crNormalText(kNoColor), m_crVisitedText(kNoColor) {}

CSkinHyperLinkAttribute::~CSkinHyperLinkAttribute() = default;

bool CSkinHyperLinkAttribute::Initialization(CSkinRenderManager*) {
  m_crBackColor = RGB(250, 250, 250);
  m_crHoverText = RGB(250, 0, 0);
  m_crNormalText = RGB(0, 0, 220);
  m_crVisitedText = RGB(0, 0, 100);
  return true;
}
