/*
 * Brings the look units up one after another and takes them down in exactly the reverse order. The
 * order matters around the menu painter: its slot belongs to the owner-drawn menu unit, so the
 * HTML painter registers after that unit has started and withdraws before it ends.
 */
#include "look/LookUnits.h"

#include "look/MenuHtml.h"
#include "look/OwnerDrawMenu.h"
#include "look/TFlatButtonUnit.h"
#include "look/TFlatHintUnit.h"
#include "look/TFlatPanelUnit.h"
#include "look/TFlatProgressBarUnit.h"
#include "look/TFlatSpeedButtonUnit.h"
#include "look/ZQ_htmlabel.h"
#include "look/sCtrls.h"
#include "look/zq.h"

namespace look {

void Initialize() {
  TFlatButtonUnit::Initialize();
  TFlatSpeedButtonUnit::Initialize();
  TFlatPanelUnit::Initialize();
  TFlatProgressBarUnit::Initialize();
  TFlatHintUnit::Initialize();
  sCtrls::Initialize();
  ZQ_htmlabel::Initialize();
  OwnerDrawMenu::Initialize();
  MenuHtml::Initialize();
  zq::Initialize();
}

void Finalize() {
  zq::Finalize();
  MenuHtml::Finalize();
  OwnerDrawMenu::Finalize();
  ZQ_htmlabel::Finalize();
  sCtrls::Finalize();
  TFlatHintUnit::Finalize();
  TFlatProgressBarUnit::Finalize();
  TFlatPanelUnit::Finalize();
  TFlatSpeedButtonUnit::Finalize();
  TFlatButtonUnit::Finalize();
}

}  // namespace look
