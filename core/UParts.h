// Article price groups of the suite, kept in its settings table "Setup": each group has a
// name, a mode text and a price formula in terms of the selling price ("VK") and the
// purchase price ("EK"). Groups are looked up by name or index, and markup and margin of an
// article come from its group's formula.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

class TDataSet;

class TPartGroup : public TPersistent {
 public:
  AnsiString ClassName() const override { return "TPartGroup"; }

  // Lines := Text with every TAB turned into a line break.
  void SetFormulaText(const AnsiString& Text);

  AnsiString Name = "Alle";
  // A cleaned number with a sign marker once loaded.
  AnsiString Mode = "2";
  // The price formula in stored form.
  AnsiString Formula;
  // Position in the loaded lists.
  Integer Index = 0;
  // Further text lines of the group.
  TStringList Lines;
};

class TPartsGroup : public TObject {
 public:
  TPartsGroup() = default;
  TPartsGroup(const TPartsGroup&) = delete;
  TPartsGroup& operator=(const TPartsGroup&) = delete;
  AnsiString ClassName() const override { return "TPartsGroup"; }

  int Count() const { return static_cast<int>(Groups.size()); }
  // EListError for a position outside the list.
  TPartGroup* Items(int Index) const;
  // Frees every group; Percent back to 100.
  void Clear();
  TPartGroup* AddGroup();
  // Adds "Alle" (mode "2", no formula, Index 0) when there is no group.
  void EnsureDefaultGroup();

  // The Index of the first group named Name (case-sensitive), -1 when none.
  Integer GroupIndexOfName(const AnsiString& Name) const;
  // The name of the first group with that Index, empty when none.
  AnsiString GroupNameOfIndex(Integer Index) const;
  TPartGroup* FindByIndex(Integer Index) const;
  // The stored formula of the group with that Index, empty when none.
  AnsiString FormulaOfIndex(Integer Index) const;

  // Reads the groups from the "Setup" items 964, 219, 650, 651, 660, 661 and 663, found by
  // their number in the field "IDENT". A failure while reading is raised after the groups
  // read so far have had their names cleaned.
  void LoadFromSettingsTable(TDataSet* Table);

  std::vector<std::unique_ptr<TPartGroup>> Groups;
  // Held between 0 and 100.
  Integer Percent = 100;
  AnsiString Mode = "2";
  // 0, 1 or 2; see PartsGroupKindLabel.
  Integer Kind = 0;
};

// "Aus", "VK/Fak berech.", "EK berechnen" for Kind 0 to 2; empty for any other value.
AnsiString PartsGroupKindLabel(Integer Kind);
constexpr Integer PartsGroupKindCount = 3;

// Item numbers of the settings table.
constexpr Integer SetupItemGroupSetMode = 964;
constexpr Integer SetupItemGroupKind = 219;
constexpr Integer SetupItemGroupNames = 650;
constexpr Integer SetupItemGroupModes = 651;
constexpr Integer SetupItemGroupFormulas = 660;
constexpr Integer SetupItemGroupPercent = 661;
constexpr Integer SetupItemGroupLines = 663;

// The record of an item, found by its number written as a decimal text in "IDENT": its
// "StringItem" and true; else Text := Default and false.
bool ReadSettingsItemText(TDataSet* Table, Integer Item, AnsiString& Text, const AnsiString& Default);
// The lines of the item's "MemoItem" and true; else false, List cleared when ClearIfAbsent.
bool ReadSettingsItemList(TDataSet* Table, Integer Item, TStrings* List, bool ClearIfAbsent);

// Markup (Result[0], percent of EK) and margin (Result[1], percent of VK) of an article with
// the formula of the group with that Index; VK - EK stands for the formula when the group
// has none. Answers false when the formula could not be evaluated as a whole; the results
// are then those of what was read (0 for a malformed formula).
bool CalcMarkupAndMargin(const TPartsGroup* Group, Integer Index, Extended (&Result)[2], Extended VK,
                         Extended EK);

// Modes of NormalizePriceFormula.
constexpr Integer pfStored = 0;    // the names "VK" and "VKEK" written back
constexpr Integer pfEvaluate = 1;  // the amounts written in their place
// Upper case, both decimal separators read as the current one, only blanks, ( ) * + - /,
// digits and the decimal separator kept besides the names "VK" and "VKEK" (VK - EK).
// Other modes leave '{' for VK and '}' for VKEK in Result.
void NormalizePriceFormula(const AnsiString& Formula, Integer Mode, AnsiString& Result, Extended VK,
                           Extended EK);
// Trimmed, with '.' and ',' replaced by the current decimal separator.
AnsiString NormalizeDecimalText(const AnsiString& Text);
// The digits and the first decimal separator; WithSign puts "-", "+" (as found in Text) or
// else "*" (when something is left) in front.
AnsiString CleanGroupModeText(const AnsiString& Text, bool WithSign);
// "#12Glas" becomes "Glas"; "#12", "#" and texts without '#' in front stay as they are.
AnsiString StripNumberPrefix(const AnsiString& Text);
