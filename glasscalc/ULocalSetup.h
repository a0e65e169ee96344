// The module's own settings, kept in "Zepta1.INI" in the folder "Glass.Setup" of the
// suite's database folder, so that every workstation on the database shares them: options
// of the main dialog, texts and templates of the document, the article groups that filter
// the article finder per row kind, the default articles of a new page and the further costs
// charged by weight.
#pragma once

#include <array>

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

class TPartsGroup;

struct TDefaultArticle {
  AnsiString ARTN;  // article number
  AnsiString MEM;   // long text
  AnsiString EINH;  // unit
  AnsiString BZK;   // short name
  AnsiString ID;    // article ID as text
  AnsiString VKEU;  // net selling price as text
};

// 0: no group; k: the k-th group of the price groups in list order.
using TArticleGroupSlot = Integer;

constexpr Integer FirstDefaultArticle = 2;
constexpr Integer LastDefaultArticle = 10;

class TLocalSetup : public TObject {
 public:
  AnsiString ClassName() const override { return "TLocalSetup"; }

  // Default article n (2 to 10); ERangeError for any other n.
  TDefaultArticle& DefaultArticle(Integer n);
  const TDefaultArticle& DefaultArticle(Integer n) const;

  // Set when the settings file was read or found missing; stays false when the file exists
  // but could not be read, so that no save overwrites what other workstations stored.
  bool Loaded = false;
  bool SfullMod = true;
  bool sc_fullreplace = true;
  bool sc_nosummeprint = false;
  bool us_glasaszstext = false;
  bool us_zs = false;
  bool us_zsnot = false;
  bool us_longtext = false;
  AnsiString PH;
  AnsiString PH2;
  AnsiString SettingsFolder;
  AnsiString MoneyFormat = "#####.00";
  // Owned and freed by the main dialog.
  TPartsGroup* PartsGroup = nullptr;
  // Default articles 2 to 10 at positions 0 to 8; see DefaultArticle.
  std::array<TDefaultArticle, LastDefaultArticle - FirstDefaultArticle + 1> DefaultArticles;
  AnsiString dcc_zs_caption = "Nicht festgelegt";
  TArticleGroupSlot dcc_a_glas = 0;
  TArticleGroupSlot dca_kante = 0;
  TArticleGroupSlot dcc_a_sonst = 0;
  TArticleGroupSlot dcc_a_flaeche = 0;
  TArticleGroupSlot dcc_a_halterung = 0;
  TArticleGroupSlot dcc_a_work = 0;
  // Further costs: lines of quoted text and quoted factor per kg, each ending with CR LF.
  AnsiString FEE;
};

// The one settings object of the process, made and freed by the main dialog.
extern TLocalSetup* LocalSetup;

// Name of the settings file in SettingsFolder.
extern const char* const LocalSetupFileName;  // "Zepta1.INI"
// Templates used when the stored ones are empty.
AnsiString DefaultPHTemplate();
AnsiString DefaultPH2Template();

// Full name of the settings file.
AnsiString LocalSetupFilePath(const TLocalSetup& Setup);
// Reads the settings file; a missing file gives the defaults. Read failures are silent;
// Loaded tells whether the file could be read (or was missing).
void LoadLocalSetup(TLocalSetup& Setup);
// Writes the settings into the file, only when Loaded. The other keys of the file stay as
// they are. A failed write is raised.
void SaveLocalSetup(TLocalSetup& Setup);
