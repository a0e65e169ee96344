// The vocabulary of the autocorrect facility: the style tokens of its small mark-up, the
// style and entry classes, the cache item, the special keys, the user's own dictionaries
// and the option captions.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Graphics.h"

// ---- Style tokens ----------------------------------------------------------------------------

enum TStyleTokenKind { stBold, stSize, stColor, stBgColor };

struct TStyleToken {
  TStyleTokenKind Kind = stBold;
  int Start = 0;     // 1-based position of its '<'
  int Length = 0;    // up to and including its end
  AnsiString Value;  // the text between its start and its end
};

// The tokens of Text from left to right. At each '<' the longest start that matches (case
// ignored) is taken: "<bgcolor", "<color", "<size", "<bc", "<b", "<s" and "<c" end at the
// next '>'; "<FONT size=\"", "<FONT color=\"" and "<FONT bgcolor=\"" at the next "\">".
// A start without its end is no token.
std::vector<TStyleToken> StyleTokens(const AnsiString& Text);
// The value of a size token as an integer; 0 when it is none.
int StyleTokenSize(const AnsiString& Value);
// The value of a colour token as a colour name ("cl" put in front when missing); clNone for a
// name the platform does not know.
TColor StyleTokenColor(const AnsiString& Value);

// ---- Styles and entries -------------------------------------------------------------------

class TAutoCorrectStyle : public TObject {
 public:
  TAutoCorrectStyle() = default;
  // The style the tokens of Text give.
  explicit TAutoCorrectStyle(const AnsiString& Text);
  AnsiString ClassName() const override { return "TAutoCorrectStyle"; }

  const AnsiString& FontName() const { return fontName_; }
  void SetFontName(const AnsiString& Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  int Size() const { return size_; }
  void SetSize(int Value);
  TColor BgColor() const { return bgColor_; }
  void SetBgColor(TColor Value);
  bool Bold() const { return bold_; }
  void SetBold(bool Value);
  // True until any of the above is set.
  bool Unchanged() const { return unchanged_; }

 private:
  template <typename T>
  void Change(T& Field, const T& Value) {
    Field = Value;
    unchanged_ = false;
  }
  AnsiString fontName_;
  TColor color_ = clNone;
  int size_ = 0;
  TColor bgColor_ = clNone;
  bool bold_ = false;
  bool unchanged_ = true;
};

class TAutoCorrectEntry : public TObject {
 public:
  TAutoCorrectEntry() = default;
  TAutoCorrectEntry(const AnsiString& Text, const AnsiString& Replacement)
      : Text(Text), Replacement(Replacement) {}
  AnsiString ClassName() const override { return "TAutoCorrectEntry"; }

  AnsiString Text;
  AnsiString Replacement;
  // Made on the first request from the replacement, or from the text when the replacement
  // is empty; owned by the entry.
  TAutoCorrectStyle* Style();

 private:
  std::unique_ptr<TAutoCorrectStyle> style_;
};

class TEntryCacheItem : public TObject {
 public:
  // Takes the entry over when OwnsEntry.
  TEntryCacheItem(TAutoCorrectEntry* Entry, bool OwnsEntry, int Number);
  ~TEntryCacheItem() override;
  TEntryCacheItem(const TEntryCacheItem&) = delete;
  TEntryCacheItem& operator=(const TEntryCacheItem&) = delete;
  AnsiString ClassName() const override { return "TEntryCacheItem"; }

  bool OwnsEntry() const { return ownsEntry_; }
  // Whether the entry's text, and its style's font name, hold upper-case letters.
  bool TextHasUpperCase() const { return textUpper_; }
  bool FontNameHasUpperCase() const { return fontUpper_; }
  TAutoCorrectEntry* Entry() const { return entry_; }
  int Number() const { return number_; }

 private:
  bool ownsEntry_;
  bool textUpper_;
  bool fontUpper_;
  TAutoCorrectEntry* entry_;
  int number_;
};

// The item made at the unit start: it owns an empty entry and has the number 5.
extern TEntryCacheItem* EmptyEntryCacheItem;

// ---- Texts ----------------------------------------------------------------------------------

struct TSpecialKey {
  int VirtualKey;
  const char* Caption;
};
extern const TSpecialKey SpecialKeys[8];

struct TUserDictionary {
  const char* FileName;
  const char* Explanation;
};
// "eigenes wörterbuch standard.txt" and "eigenes wörterbuch popup.txt".
extern const TUserDictionary UserDictionaries[2];

extern const char* const AutoCorrectOptionCaptions[10];

struct TUmlautReplacement {
  const char* Umlaut;
  const char* Replacement;
};
extern const TUmlautReplacement UmlautReplacements[4];

namespace UAutoCorrect {
// Makes the empty cache item.
void Initialize();
void Finalize();
}  // namespace UAutoCorrect
