/*
 * Holds the texts that go with the enumerations of the automatic actions and copies the settings
 * from one item to another.
 */
#include "core/UAutoActions.h"

// Indexed by the enumeration value, so the order has to follow TAutoActionMode: aa_manual is 1 and
// gives "Vorschlag".
const std::array<const char*, 3> AutoActionModeLabels = {"Nein", "Vorschlag", "Auto"};
const std::array<const char*, 3> AutoActionMailFileKinds = {"html", "pdf", "txt"};
const std::array<const char*, 3> AutoActionMailTypeLabels = {"HTML", "PDF", "TEXT"};

void TAutoActionItem::Assign(TPersistent* Source) {
  // The cast also gives null for a null Source, so that case goes to the base as well.
  auto* other = dynamic_cast<TAutoActionItem*>(Source);
  if (other == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  PDFFileAfterClose = other->PDFFileAfterClose;
  PDFFileAfterSave = other->PDFFileAfterSave;
  WVLAfterSave = other->WVLAfterSave;
  WVLAfterClose = other->WVLAfterClose;
  PrintAfterSendClose = other->PrintAfterSendClose;
  SendAfterPrintClose = other->SendAfterPrintClose;
  DefaultMailType = other->DefaultMailType;
  BCC = other->BCC;
  SLayout = other->SLayout;
  NextDocByClose = other->NextDocByClose;
}
