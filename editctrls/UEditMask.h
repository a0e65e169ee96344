// The edit mask engine: a mask text compiled into one item per text position, against
// which every insertion and deletion of a masked edit is matched and completed. The
// syntax is its own (0 9 A a L l C c with character lists and repeats, ! literals, <l/u>
// case blocks).
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/rtl/System.h"

struct TEditMaskItem {
  uint8_t Kind = 0;  // 0 input position, 1 literal position
  std::bitset<256> CharSet;
  // Input: 1 lower case, 2 upper case, 4 required. Literal: the literal character.
  uint8_t Flags = 0;
  // Input: the set is negated. Literal: a set literal (accepts the set, stands for Flags).
  bool SetFlag = false;
};

// The most positions a mask has. Matching costs time in the square of the positions for
// each trial, and a paste or a deletion tries up to one version per position: the cap
// keeps every key press quick. A mask text that would make more (its repeats included)
// keeps its first MaxEditMaskItems positions; the rest of the text is not read. A text
// longer than the mask's positions can never match and is refused without a trial.
constexpr int MaxEditMaskItems = 256;

struct TEditMask {
  int Count = 0;
  int Capacity = 0;  // grows by 4 items
  std::vector<TEditMaskItem> Items;
};

void CompileEditMask(const AnsiString& MaskText, TEditMask& Mask);
// Matches Text against the mask; on success Text becomes the converted text and the
// result is the item the match began at, else -1 (Text unchanged). EndItem: the item after
// the last one used.
int ApplyMask(AnsiString& Text, const TEditMask& Mask, bool SkipLiterals, int& SkippedLiterals,
              bool MustComplete, int& EndItem);
// Deletes the selection [SelStart, SelEnd) or the character after SelStart, then more
// until the text matches or is empty; the EndItem of the final match, 0 when none.
int DeleteMasked(AnsiString& Text, const TEditMask& Mask, int SelStart, int SelEnd);
// Replaces the selection by Insert, or by the longest start of it that matches; literals
// that follow are appended at once. Nothing changes when no start of Insert matches.
void InsertMasked(AnsiString& Text, const AnsiString& Insert, const TEditMask& Mask, int& SelStart,
                  int& SelEnd);
void AppendMaskLiterals(AnsiString& Text, const TEditMask& Mask, int Item, int& SelStart, int& SelEnd);
// Backspace after automatically added literals: takes them and the character before off.
void RemoveTrailingLiterals(AnsiString& Text, const TEditMask& Mask, int Item);

// Fuzz entry: compiles the first part of the data as a mask and runs every operation on
// the rest; never fails, raises nothing.
void FuzzEditMask(const uint8_t* Data, size_t Size);
