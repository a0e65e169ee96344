/*
 * Reads a small, forgiving HTML into a flat list of styled text runs and line breaks. ParseHtml
 * scans the text once, passing plain stretches, decoded entities and tags in order to a Reader,
 * which holds the open styles and stamps them on what follows. Whatever cannot be read as a tag or
 * an entity stays as text, so parsing has no failure result. The plain-text conversion builds on
 * the same parse, and the HTML test on the same tag reader, so they agree on what a tag is.
 */
#include "platform/gridpack/HtmlText.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/rtl/SysUtils.h"

// Decides whether neighbouring text can share a run, a fragment or a font, so a field added to the
// style must be compared here too. Face names differing only in case count as different.
bool operator==(const THtmlStyle& a, const THtmlStyle& b) {
  return a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut &&
         a.Color == b.Color && a.Size == b.Size && a.Face == b.Face;
}

namespace {

// Names are matched with their case, which tells "auml" from "Auml".
const std::map<AnsiString, char16_t>& EntityTable() {
  static const std::map<AnsiString, char16_t> table = {
      {"amp", u'&'},      {"lt", u'<'},       {"gt", u'>'},       {"quot", u'"'},     {"apos", u'\''},
      {"nbsp", 0x00A0},   {"euro", 0x20AC},   {"auml", 0x00E4},   {"ouml", 0x00F6},   {"uuml", 0x00FC},
      {"Auml", 0x00C4},   {"Ouml", 0x00D6},   {"Uuml", 0x00DC},   {"szlig", 0x00DF},  {"copy", 0x00A9},
      {"reg", 0x00AE},    {"trade", 0x2122},  {"deg", 0x00B0},    {"sup2", 0x00B2},   {"sup3", 0x00B3},
      {"micro", 0x00B5},  {"para", 0x00B6},   {"sect", 0x00A7},   {"times", 0x00D7},  {"divide", 0x00F7},
      {"laquo", 0x00AB},  {"raquo", 0x00BB},  {"bull", 0x2022},   {"ndash", 0x2013},  {"mdash", 0x2014},
      {"hellip", 0x2026}, {"eacute", 0x00E9}, {"egrave", 0x00E8}, {"agrave", 0x00E0}, {"ccedil", 0x00E7},
      {"frac12", 0x00BD}, {"plusmn", 0x00B1}, {"pound", 0x00A3},  {"middot", 0x00B7},
  };
  return table;
}

const std::map<AnsiString, int32_t>& ColorNames() {
  // BGR values, as the class library keeps colours.
  static const std::map<AnsiString, int32_t> names = {
      {"black", 0x000000}, {"maroon", 0x000080}, {"green", 0x008000}, {"olive", 0x008080},
      {"navy", 0x800000},  {"purple", 0x800080}, {"teal", 0x808000},  {"gray", 0x808080},
      {"grey", 0x808080},  {"silver", 0xC0C0C0}, {"red", 0x0000FF},   {"lime", 0x00FF00},
      {"yellow", 0x00FFFF}, {"blue", 0xFF0000},  {"fuchsia", 0xFF00FF}, {"aqua", 0xFFFF00},
      {"white", 0xFFFFFF}, {"orange", 0x00A5FF},
  };
  return names;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Tag {
  AnsiString Name;  // upper case, without "/"
  bool Closing = false;
  std::map<AnsiString, AnsiString> Attributes;  // names in lower case
};

// Reads the tag that starts at Html[pos] == '<'; pos ends after '>'. False when there is
// no closing '>' (the '<' is then text).
bool ReadTag(const AnsiString& html, size_t& pos, Tag& tag) {
  // A false result leaves pos where it was, but tag may already be partly filled, so callers pass
  // a fresh one for each attempt.
  size_t end = html.find('>', pos);
  if (end == AnsiString::npos) return false;
  size_t i = pos + 1;
  auto skipBlanks = [&]() {
    while (i < end && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
  };
  if (i < end && html[i] == '/') {
    tag.Closing = true;
    ++i;
  }
  // "a < b" is text: a tag name starts with a letter right after "<" or "</".
  if (i >= end || !std::isalpha(static_cast<unsigned char>(html[i]))) return false;
  size_t nameStart = i;
  while (i < end && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '/') ++i;
  // The name ends at a blank or a slash, so "<br/>" gives BR.
  tag.Name = UpperCase(html.substr(nameStart, i - nameStart));
  while (i < end) {
    skipBlanks();
    size_t attrStart = i;
    while (i < end && html[i] != '=' && !std::isspace(static_cast<unsigned char>(html[i]))) ++i;
    AnsiString name = LowerCase(html.substr(attrStart, i - attrStart));
    skipBlanks();
    AnsiString value;
    if (i < end && html[i] == '=') {
      ++i;
      skipBlanks();
      if (i < end && (html[i] == '"' || html[i] == '\'')) {
        char quote = html[i++];
        size_t close = html.find(quote, i);
        // In <A href="a>b"> the first '>' lies inside the value. The end moves to the '>' behind
        // the closing quote, and the loop then reads on to the new end.
        if (close == AnsiString::npos || close > end) {
          // A '>' inside the quotes: the tag ends after the closing quote.
          if (close == AnsiString::npos) return false;
          end = html.find('>', close);
          if (end == AnsiString::npos) return false;
        }
        value = html.substr(i, close - i);
        i = close + 1;
      } else {
        size_t vs = i;
        while (i < end && !std::isspace(static_cast<unsigned char>(html[i]))) ++i;
        // An unquoted value runs to the next blank or the tag's end, so the slashes of a path stay
        // in it.
        value = html.substr(vs, i - vs);
      }
    }
    // An attribute without "=" is stored with an empty value; when a name is repeated, the last
    // value wins.
    if (!name.empty() && name != "/") tag.Attributes[name] = value;
    if (i == attrStart) ++i;  // a lone character such as "/" in "<BR/>"
  }
  pos = end + 1;
  return true;
}

class Reader {
 public:
  std::vector<THtmlRun> runs;

  void Text(const AnsiString& s) {
    for (char c : s) {
      bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      if (blank) {
        // The flag outlives the call, so blanks collapse across tags: in "a <B> b" only the blank
        // before the tag remains.
        if (lastBlank_) continue;
        c = ' ';
      }
      lastBlank_ = blank;
      Append(c);
    }
  }
  // A decoded entity: never collapsed (so "&nbsp;&nbsp;" keeps both).
  void Literal(char c) {
    // An ordinary blank after an entity is therefore kept, even when the entity was itself a
    // space.
    lastBlank_ = false;
    Append(c);
  }
  void Break() {
    THtmlRun run;
    run.Style = Current();
    run.Break = true;
    runs.push_back(run);
    lastBlank_ = true;  // blanks at the start of a line are dropped
  }
  void OnTag(const Tag& t) {
    if (t.Name == "B" || t.Name == "STRONG") Count(bold_, t.Closing);
    else if (t.Name == "I" || t.Name == "EM") Count(italic_, t.Closing);
    else if (t.Name == "U") Count(underline_, t.Closing);
    else if (t.Name == "S" || t.Name == "STRIKE") Count(strike_, t.Closing);
    else if (t.Name == "BR") Break();
    else if (t.Name == "P") {
      // A paragraph starts a new line unless nothing has been read yet; its closing tag does
      // nothing.
      if (!t.Closing && !runs.empty()) Break();
    } else if (t.Name == "A") {
      if (t.Closing) {
        anchor_.clear();
      } else {
        auto it = t.Attributes.find("href");
        // Anchors do not nest: a new one replaces the current one, and one without href ends it.
        anchor_ = it == t.Attributes.end() ? AnsiString() : it->second;
      }
    } else if (t.Name == "FONT") {
      if (t.Closing) {
        if (!fonts_.empty()) fonts_.pop_back();
        return;
      }
      // Starts from the enclosing level, so attributes that are missing or unreadable keep the
      // outer value.
      FontLevel level = fonts_.empty() ? FontLevel() : fonts_.back();
      auto attr = [&t](const char* n) -> const AnsiString* {
        auto it = t.Attributes.find(n);
        return it == t.Attributes.end() ? nullptr : &it->second;
      };
      if (const AnsiString* c = attr("color")) {
        int32_t bgr;
        if (HtmlColorToBgr(*c, bgr)) level.Color = bgr;
      }
      if (const AnsiString* s = attr("size")) {
        int size = StrToIntDef(Trim(*s), 0);
        if (size > 0) level.Size = size;
      }
      if (const AnsiString* f = attr("face")) {
        if (!Trim(*f).empty()) level.Face = Trim(*f);
      }
      // Pushed even when no attribute was usable, so that the matching closing tag removes this
      // level and not the outer one.
      fonts_.push_back(level);
    }
  }

 private:
  struct FontLevel {
    int32_t Color = kHtmlNoColor;
    int Size = 0;
    AnsiString Face;
  };

  static void Count(int& level, bool closing) {
    if (closing) {
      // Styles are counted, not switched: in "<B><B>x</B>y</B>" the y is still bold. A closing tag
      // with nothing open is ignored.
      if (level > 0) --level;
    } else {
      ++level;
    }
  }
  THtmlStyle Current() const {
    THtmlStyle s;
    s.Bold = bold_ > 0;
    s.Italic = italic_ > 0;
    s.Underline = underline_ > 0;
    s.StrikeOut = strike_ > 0;
    if (!fonts_.empty()) {
      s.Color = fonts_.back().Color;
      s.Size = fonts_.back().Size;
      s.Face = fonts_.back().Face;
    }
    return s;
  }
  void Append(char c) {
    THtmlStyle style = Current();
    // Text goes on in the last run while style and anchor stay the same; a break run never takes
    // text.
    if (runs.empty() || runs.back().Break || !(runs.back().Style == style) || runs.back().Anchor != anchor_) {
      THtmlRun run;
      run.Style = style;
      run.Anchor = anchor_;
      runs.push_back(run);
    }
    runs.back().Text += c;
  }

  int bold_ = 0, italic_ = 0, underline_ = 0, strike_ = 0;
  std::vector<FontLevel> fonts_;
  AnsiString anchor_;
  bool lastBlank_ = false;
};

}  // namespace

bool DecodeHtmlEntity(const AnsiString& Name, char& Out) {
  if (Name.empty()) return false;
  long code = -1;
  if (Name[0] == '#') {
    if (Name.size() > 2 && (Name[1] == 'x' || Name[1] == 'X')) {
      code = 0;
      for (size_t i = 2; i < Name.size(); ++i) {
        int d = HexDigit(Name[i]);
        // Testing the value before it grows keeps it far below overflow, however many digits
        // follow.
        if (d < 0 || code > 0xFFFF) return false;
        code = code * 16 + d;
      }
    } else {
      code = 0;
      if (Name.size() < 2) return false;
      for (size_t i = 1; i < Name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(Name[i])) || code > 0xFFFF) return false;
        code = code * 10 + (Name[i] - '0');
      }
    }
    if (code <= 0 || code > 0xFFFF) return false;
  } else {
    auto it = EntityTable().find(Name);
    if (it == EntityTable().end()) return false;
    code = it->second;
  }
  uint8_t b;
  // The result is a single byte, so a character that cannot be converted fails and the caller
  // keeps the entity as typed. "#65" gives "A". Out is written only on success.
  if (!Utf16ToCp1252(static_cast<char16_t>(code), b)) return false;
  Out = static_cast<char>(b);
  return true;
}

bool HtmlColorToBgr(const AnsiString& Text, int32_t& Bgr) {
  AnsiString t = Trim(Text);
  if (!t.empty() && t[0] == '#') {
    AnsiString hex = t.substr(1);
    // The short form doubles each digit: "#F80" becomes FF8800, which is stored as 0x0088FF with
    // red in the lowest byte. Bgr is left untouched when the text is no colour.
    if (hex.size() == 3) hex = AnsiString{hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() != 6) return false;
    int v[6];
    for (int i = 0; i < 6; ++i)
      if ((v[i] = HexDigit(hex[static_cast<size_t>(i)])) < 0) return false;
    int r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
    Bgr = r | (g << 8) | (b << 16);
    return true;
  }
  AnsiString name = LowerCase(t);
  // Accepts the class library's constant names as well, so "clRed" is looked up as "red".
  if (name.size() > 2 && name.compare(0, 2, "cl") == 0) name = name.substr(2);
  auto it = ColorNames().find(name);
  if (it == ColorNames().end()) return false;
  Bgr = it->second;
  return true;
}

std::vector<THtmlRun> ParseHtml(const AnsiString& Html) {
  Reader reader;
  size_t pos = 0;
  AnsiString pending;
  // Collected text must reach the reader before the next tag or entity, or it would take the wrong
  // style or place.
  auto flush = [&]() {
    reader.Text(pending);
    pending.clear();
  };
  while (pos < Html.size()) {
    char c = Html[pos];
    if (c == '<') {
      Tag tag;
      size_t at = pos;
      // A well-formed tag with an unknown name is swallowed without effect. When reading fails,
      // only the '<' becomes text and scanning goes on right behind it.
      if (ReadTag(Html, pos, tag) && !tag.Name.empty()) {
        flush();
        reader.OnTag(tag);
        continue;
      }
      pos = at + 1;
      pending += c;
      continue;
    }
    if (c == '&') {
      size_t semi = Html.find(';', pos);
      char decoded;
      // The limit allows names of up to 9 characters, so a distant semicolon does not turn a plain
      // "&" into an entity. If decoding fails, the "&" is added as text below.
      if (semi != AnsiString::npos && semi - pos <= 10 && DecodeHtmlEntity(Html.substr(pos + 1, semi - pos - 1), decoded)) {
        flush();
        reader.Literal(decoded);
        pos = semi + 1;
        continue;
      }
    }
    pending += c;
    ++pos;
  }
  flush();
  return reader.runs;
}

AnsiString HtmlToPlainText(const AnsiString& Html) {
  AnsiString out;
  // Blanks come out collapsed as they are for display.
  for (const THtmlRun& run : ParseHtml(Html)) out += run.Break ? AnsiString("\r\n") : run.Text;
  return out;
}

bool IsHtmlText(const AnsiString& Text) {
  static const char* const known[] = {"B", "STRONG", "I", "EM", "U", "S", "STRIKE", "A", "FONT", "BR", "P"};
  size_t pos = 0;
  while ((pos = Text.find('<', pos)) != AnsiString::npos) {
    Tag tag;
    size_t at = pos;
    // A successful read moves pos behind the tag, so an unknown tag is passed over and the search
    // continues. A closing tag with a known name is enough for true, while "a < b" gives false.
    if (ReadTag(Text, pos, tag)) {
      for (const char* k : known)
        if (tag.Name == k) return true;
    } else {
      pos = at + 1;
    }
  }
  return false;
}
