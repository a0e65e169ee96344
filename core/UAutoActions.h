// What the suite does on its own after a document is saved, closed or printed: make a PDF,
// hand it to the mail program, print, pass on to the next document.
#pragma once

#include <array>

#include "platform/rtl/Classes.h"

enum TAutoActionMode { aa_none, aa_manual, aa_auto };
enum TAutoActionMailType { aa_html, aa_pdf, aa_text };

// "Nein", "Vorschlag", "Auto".
extern const std::array<const char*, 3> AutoActionModeLabels;
// The file kinds "html", "pdf", "txt" and the labels "HTML", "PDF", "TEXT".
extern const std::array<const char*, 3> AutoActionMailFileKinds;
extern const std::array<const char*, 3> AutoActionMailTypeLabels;

class TAutoActionItem : public TCollectionItem {
 public:
  explicit TAutoActionItem(TCollection* Collection) : TCollectionItem(Collection) {}
  AnsiString ClassName() const override { return "TAutoActionItem"; }
  // Copies every setting of another item; anything else as the base does.
  void Assign(TPersistent* Source) override;

  TAutoActionMode PDFFileAfterClose = aa_none;
  TAutoActionMode PDFFileAfterSave = aa_none;
  TAutoActionMode WVLAfterSave = aa_none;
  TAutoActionMode WVLAfterClose = aa_none;
  TAutoActionMode PrintAfterSendClose = aa_none;
  bool SendAfterPrintClose = false;
  TAutoActionMailType DefaultMailType = aa_html;
  AnsiString BCC;
  bool SLayout = false;
  bool NextDocByClose = false;
};

class TAutoActionItems : public TCollection {
 public:
  TAutoActionItems() : TCollection(CollectionItemClassOf<TAutoActionItem>()) {}
  AnsiString ClassName() const override { return "TAutoActionItems"; }
  TAutoActionItem* Add() { return static_cast<TAutoActionItem*>(TCollection::Add()); }
  TAutoActionItem* Items(int Index) const { return static_cast<TAutoActionItem*>(TCollection::Items(Index)); }
};
