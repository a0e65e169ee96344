#include "look/LookUnits.h"

#include "look/TFlatButtonUnit.h"
#include "look/TFlatHintUnit.h"
#include "look/TFlatPanelUnit.h"
#include "look/TFlatProgressBarUnit.h"
#include "look/TFlatSpeedButtonUnit.h"
#include "look/sCtrls.h"

namespace look {

void Initialize() {
  TFlatButtonUnit::Initialize();
  TFlatSpeedButtonUnit::Initialize();
  TFlatPanelUnit::Initialize();
  TFlatProgressBarUnit::Initialize();
  TFlatHintUnit::Initialize();
  sCtrls::Initialize();
}

void Finalize() {
  sCtrls::Finalize();
  TFlatHintUnit::Finalize();
  TFlatProgressBarUnit::Finalize();
  TFlatPanelUnit::Finalize();
  TFlatSpeedButtonUnit::Finalize();
  TFlatButtonUnit::Finalize();
}

}  // namespace look
