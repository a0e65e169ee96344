// The order-position grid as the layers above the grids use it: its rows travel as the
// position-row text ("@@DATADEF START@@"), its amount columns are formatted by the money
// rules. The grid layer's order-position grid implements it; the host link loads and
// stores the document's rows through it.
#pragma once

#include "core/UQXMoney.h"
#include "platform/rtl/Classes.h"

class IPositionGrid : public IAmountColumnGrid {
 public:
  // Painting and change notices wait until the matching EndUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate(bool Repaint) = 0;
  // Replaces the rows by the position-row text from the stream's position. False when the
  // text could not be read (the rows read so far stay, the later ones are emptied).
  virtual bool LoadFromStream(TStream* Stream, const AnsiString& HookText1, const AnsiString& HookText2) = 0;
  // Writes the rows as position-row text from the stream's position. False when that
  // failed; the grid has told the user already.
  virtual bool SaveToStream(TStream* Stream, int HookArg1, int HookArg2) = 0;
  // Rows with a second long-text line; without it a row's long text is not kept.
  virtual void SetUseSecondLine(bool Value) = 0;
};
