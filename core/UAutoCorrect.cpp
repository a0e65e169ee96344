/*
 * Reads the small style mark-up of autocorrect texts and keeps the styles, entries and cache items
 * built from it, next to fixed tables of keys, dictionaries and captions. StyleTokens cuts a text
 * into tokens, the TAutoCorrectStyle constructor turns them into settings, and an entry makes its
 * style when first asked. A cache item takes its upper-case flags at construction, which already
 * creates that style. Initialize has to run before EmptyEntryCacheItem is used, and Finalize frees
 * it.
 */
#include "core/UAutoCorrect.h"

#include "core/UTextUtils.h"

// ---- Style tokens ----------------------------------------------------------------------------

namespace {

struct TTokenStart {
  const char* start;
  const char* end;
  TStyleTokenKind kind;
};

// Longest first, so that the first match is the longest.
const TTokenStart kTokenStarts[] = {
    {"<FONT bgcolor=\"", "\">", stBgColor},
    {"<FONT color=\"", "\">", stColor},
    {"<FONT size=\"", "\">", stSize},
    {"<bgcolor", ">", stBgColor},
    {"<color", ">", stColor},
    {"<size", ">", stSize},
    {"<bc", ">", stBgColor},
    {"<b", ">", stBold},
    {"<s", ">", stSize},
    {"<c", ">", stColor},
};

bool StartsHere(const AnsiString& text, size_t at, const AnsiString& start) {
  // The caller passes the position of a '<' it found in text, so the subtraction cannot wrap below
  // zero.
  return text.size() - at >= start.size() && SameText(text.substr(at, start.size()), start);
}

}  // namespace

std::vector<TStyleToken> StyleTokens(const AnsiString& Text) {
  std::vector<TStyleToken> tokens;
  size_t at = Text.find('<');
  while (at != AnsiString::npos) {
    size_t next = at + 1;
    for (const TTokenStart& s : kTokenStarts) {
      const AnsiString start = s.start;
      if (!StartsHere(Text, at, start)) continue;
      const size_t end = Text.find(s.end, at + start.size());
      if (end != AnsiString::npos) {
        TStyleToken token;
        token.Kind = s.kind;
        // For "a<s12>b" the '<' is at 1 and the '>' at 5: Start is 2, Length 5 and Value "12".
        token.Start = static_cast<int>(at) + 1;
        next = end + AnsiString(s.end).size();
        token.Length = static_cast<int>(next - at);
        token.Value = Text.substr(at + start.size(), end - at - start.size());
        tokens.push_back(token);
      }
      // The first matching start settles it even when its end is missing: shorter starts are not
      // tried, and the search goes on behind this '<'.
      break;
    }
    at = Text.find('<', next);
  }
  return tokens;
}

int StyleTokenSize(const AnsiString& Value) { return StrToIntDef(Trim(Value), 0); }

TColor StyleTokenColor(const AnsiString& Value) {
  AnsiString name = Trim(Value);
  if (!SameText(name.substr(0, 2), "cl")) name = "cl" + name;
  TColor color = clNone;
  return IdentToColor(name, color) ? color : clNone;
}

// ---- Styles and entries -------------------------------------------------------------------

TAutoCorrectStyle::TAutoCorrectStyle(const AnsiString& Text) {
  // Tokens apply from left to right, so of two sizes the last one stays. No token sets the font
  // name, and a text without tokens leaves Unchanged true.
  for (const TStyleToken& token : StyleTokens(Text)) switch (token.Kind) {
      case stBold:
        SetBold(true);
        break;
      case stSize:
        SetSize(StyleTokenSize(token.Value));
        break;
      case stColor:
        SetColor(StyleTokenColor(token.Value));
        break;
      case stBgColor:
        SetBgColor(StyleTokenColor(token.Value));
        break;
    }
}

void TAutoCorrectStyle::SetFontName(const AnsiString& Value) { Change(fontName_, Value); }
void TAutoCorrectStyle::SetColor(TColor Value) { Change(color_, Value); }
void TAutoCorrectStyle::SetSize(int Value) { Change(size_, Value); }
void TAutoCorrectStyle::SetBgColor(TColor Value) { Change(bgColor_, Value); }
void TAutoCorrectStyle::SetBold(bool Value) { Change(bold_, Value); }

TAutoCorrectStyle* TAutoCorrectEntry::Style() {
  // The style is made once; later changes to Text or Replacement do not reach it.
  if (!style_) style_ = std::make_unique<TAutoCorrectStyle>(Replacement.empty() ? Text : Replacement);
  return style_.get();
}

// The flags are initialised before entry_, in the order of declaration, and therefore read the
// parameter Entry. They are a snapshot and do not follow later changes to the entry.
TEntryCacheItem::TEntryCacheItem(TAutoCorrectEntry* Entry, bool OwnsEntry, int Number)
    : ownsEntry_(OwnsEntry),
      textUpper_(Entry && HasUpperCase(Entry->Text)),
      fontUpper_(Entry && HasUpperCase(Entry->Style()->FontName())),
      entry_(Entry),
      number_(Number) {}

TEntryCacheItem::~TEntryCacheItem() {
  if (ownsEntry_) delete entry_;
}

TEntryCacheItem* EmptyEntryCacheItem = nullptr;

// ---- Texts ----------------------------------------------------------------------------------

const TSpecialKey SpecialKeys[8] = {{32, "Leer"}, {191, "#"},   {192, "ö"},  {222, "ä"},
                                    {186, "ü"},   {226, "<>|"}, {187, "+*"}, {219, "ß"}};

const TUserDictionary UserDictionaries[2] = {
    {"eigenes wörterbuch standard.txt",
     "Eigene Schreibweisen: jede Zeile enthält die falsche und die richtige Schreibweise, beide in "
     "Anführungszeichen und durch ein Komma getrennt, z. B. \"Fenstre\",\"Fenster\"."},
    {"eigenes wörterbuch popup.txt",
     "Eigene Auswahlliste: jede Zeile enthält den angezeigten Text zwischen zwei Doppelpunkten und "
     "danach den Text, der eingesetzt wird, z. B. :MfG:Mit freundlichen Grüßen"},
};

const char* const AutoCorrectOptionCaptions[10] = {
    "Installiert:",         "Eigene:",        "hyphen(s) to dash",
    "TWo INitial CApitals", "curl quote key", "fraction character",
    "custom entry",         "direct file",    "popup",
    " with formatting"};

// Only capital umlauts are listed, and "ß" gives capitals as well.
const TUmlautReplacement UmlautReplacements[4] = {{"Ä", "AE"}, {"Ö", "OE"}, {"Ü", "UE"}, {"ß", "SS"}};

namespace UAutoCorrect {

void Initialize() { EmptyEntryCacheItem = new TEntryCacheItem(new TAutoCorrectEntry(), true, 5); }

void Finalize() {
  // Deleting the item also deletes its empty entry, as it was made with OwnsEntry true.
  delete EmptyEntryCacheItem;
  EmptyEntryCacheItem = nullptr;
}

}  // namespace UAutoCorrect
