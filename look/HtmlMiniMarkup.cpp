/*
 * Lays out and paints a small HTML-like markup on an abstract canvas, and offers colour parsing,
 * escaping and tag stripping as separate functions. DrawHtml builds an Engine for one call, and
 * Run cleans the text and takes it line by line. LayLine goes over a line first to measure it and,
 * unless only sizes are wanted, a second time from a saved copy of the State to draw it at its
 * final place. Tag and Image change that State, so fonts, links, lists and alignment carry into
 * later lines. Both passes must break a line at the same character, because the position reached
 * by the drawing pass is where the next line begins.
 */
#include "look/HtmlMiniMarkup.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// A high byte of FF marks a system colour and the low bits hold its index: "clbtnface" is
// 0xFF00000F, index 15. Plain colours leave the high byte 0.
constexpr THtmlColor kSystemColor = static_cast<THtmlColor>(0xFF000000);

struct NamedColor {
  const char* name;
  THtmlColor color;
};

// Plain values have red in the lowest byte, so "clred" is 0x0000FF and "clblue" 0xFF0000. Names
// must be lower case here, because HtmlColorToColor compares them exactly.
const NamedColor kColors[] = {
    {"clred", 0x0000FF},
    {"clblack", 0x000000},
    {"clblue", 0xFF0000},
    {"clgreen", 0x008000},
    {"claqua", 0xFFFF00},
    {"clyellow", 0x00FFFF},
    {"clfuchsia", 0xFF00FF},
    {"clwhite", 0xFFFFFF},
    {"cllime", 0x00FF00},
    {"clsilver", 0xC0C0C0},
    {"clgray", 0x808080},
    {"clolive", 0x008080},
    {"clnavy", 0x800000},
    {"clpurple", 0x800080},
    {"clteal", 0x808000},
    {"clmaroon", 0x000080},
    // System colours: the index of the system's colour table.
    {"clbackground", kSystemColor | 1},
    {"clactivecaption", kSystemColor | 2},
    {"clinactivecaption", kSystemColor | 3},
    {"clmenu", kSystemColor | 4},
    {"clwindow", kSystemColor | 5},
    {"clwindowframe", kSystemColor | 6},
    {"clmenutext", kSystemColor | 7},
    {"clwindowtext", kSystemColor | 8},
    {"clcaptiontext", kSystemColor | 9},
    {"clactiveborder", kSystemColor | 10},
    {"clinactiveborder", kSystemColor | 11},
    {"clappworkspace", kSystemColor | 12},
    {"clhighlight", kSystemColor | 13},
    {"clhighlighttext", kSystemColor | 14},
    {"clbtnface", kSystemColor | 15},
    {"clbtnshadow", kSystemColor | 16},
    {"clgraytext", kSystemColor | 17},
    {"clbtntext", kSystemColor | 18},
    {"clinactivecaptiontext", kSystemColor | 19},
    {"clbtnhighlight", kSystemColor | 20},
    {"cl3ddkshadow", kSystemColor | 21},
    {"cl3dlight", kSystemColor | 22},
    {"clinfotext", kSystemColor | 23},
    {"clinfobk", kSystemColor | 24},
};

char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

AnsiString Upper(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r) c = Up(c);
  return r;
}

// Position of sub in s from 'from', ignoring ASCII case; npos when absent.
size_t FindNoCase(const AnsiString& s, const AnsiString& sub, size_t from = 0) {
  // An empty sub counts as absent, unlike std::string::find. ReplaceAllNoCase depends on this: an
  // empty search text would otherwise match forever.
  if (sub.empty() || s.size() < sub.size()) return AnsiString::npos;
  for (size_t i = from; i + sub.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < sub.size() && Up(s[i + k]) == Up(sub[k])) ++k;
    if (k == sub.size()) return i;
  }
  return AnsiString::npos;
}

AnsiString ReplaceAllNoCase(AnsiString s, const AnsiString& from, const AnsiString& to) {
  size_t at = 0;
  while ((at = FindNoCase(s, from, at)) != AnsiString::npos) {
    s.replace(at, from.size(), to);
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    at += to.size();
  }
  return s;
}

// The text between the first pair of double quotes after name in the tag; found is false
// when the tag has no such attribute.
AnsiString AttributeValue(const AnsiString& tag, const AnsiString& name, bool& found) {
  found = false;
  // The name is matched anywhere in the tag, also inside a longer word. A caller that must tell
  // COLOR from BGCOLOR therefore passes " COLOR" with its leading space.
  const size_t at = FindNoCase(tag, name);
  if (at == AnsiString::npos) return "";
  found = true;
  const size_t open = tag.find('"', at + name.size());
  // An attribute without a complete pair of quotes still counts as found, with an empty value.
  if (open == AnsiString::npos) return "";
  const size_t close = tag.find('"', open + 1);
  if (close == AnsiString::npos) return "";
  return tag.substr(open + 1, close - open - 1);
}

AnsiString AttributeValue(const AnsiString& tag, const AnsiString& name) {
  bool found;
  return AttributeValue(tag, name, found);
}

// A whole decimal number (sign allowed); false when the text does not read as one.
bool ReadNumber(const AnsiString& text, int& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '"' || text[i] == '=')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Returning early leaves value as the caller set it. Text behind the digits is ignored, so
  // "12px" reads as 12.
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  long long v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    v = v * 10 + (text[i++] - '0');
    // Checked after each digit, so v cannot overflow however long the run of digits is.
    if (v > 1000000) return false;
  }
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// The number after name in the tag: quoted or after '='.
bool NumberAttribute(const AnsiString& tag, const AnsiString& name, int& value) {
  const size_t at = FindNoCase(tag, name);
  if (at == AnsiString::npos) return false;
  return ReadNumber(tag.substr(at + name.size()), value);
}

// A '#' anywhere selects the hexadecimal form, read from that character on. Other text is looked
// up as a name in lower case, and an unknown name gives black.
THtmlColor ColorValue(const AnsiString& value) {
  if (value.find('#') != AnsiString::npos) return HtmlHexToColor(value.substr(value.find('#')));
  AnsiString lower = value;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return HtmlColorToColor(lower);
}

// The segment's entities, decoded once: "&amp;lt;" shows "&lt;".
AnsiString DecodeSegment(const AnsiString& s) {
  if (s.find('&') == AnsiString::npos) return s;
  static const struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&nbsp;", ' '}};
  // Works on one piece of text after the tags have been cut out, so a decoded '<' can no longer
  // open a tag. Pieces are cut at spaces of the raw text, so an "&nbsp;" inside a piece gives no
  // place to wrap.
  AnsiString out;
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      for (const auto& e : kEntities) {
        const size_t n = std::char_traits<char>::length(e.entity);
        // The substring is no longer than the entity, so the result is either 0 or npos.
        if (FindNoCase(s.substr(i, n), e.entity) == 0) {
          out += e.c;
          i += n;
          done = true;
          break;
        }
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// Runs once, before any tag is read. The entities for '&', '<', '>' and the hard space are left
// for DecodeSegment; decoded here, "&lt;B&gt;" would turn into a real bold tag. The replacements
// are single bytes of the Windows-1252 code page.
AnsiString PrepareText(AnsiString s) {
  if (s.find('&') != AnsiString::npos) {
    static const struct {
      const char* entity;
      const char* text;
    } kEntities[] = {{"&quot;", "\""},   {"&sect;", "\xA7"}, {"&permil;", "\x89"}, {"&reg;", "\xAE"},
                     {"&copy;", "\xA9"}, {"&para;", "\xB6"}, {"&trade;", "\x99"},  {"&euro;", "\x80"}};
    bool changed = true;
    while (changed) {
      changed = false;
      for (const auto& e : kEntities) {
        const AnsiString next = ReplaceAllNoCase(s, e.entity, e.text);
        if (next != s) {
          s = next;
          changed = true;
        }
      }
    }
  }
  // The first "<#...>" loses its angle brackets and shows as text: "<#12>" becomes "#12". Later
  // ones are left as they are.
  const size_t hash = s.find("<#");
  if (hash != AnsiString::npos) {
    s.erase(hash, 1);
    const size_t close = s.find('>', hash);
    if (close != AnsiString::npos) s.erase(close, 1);
  }
  AnsiString out;
  out.reserve(s.size());
  // "\r\n" gives one line break, since the '\r' becomes the tag and the '\n' is dropped. A '\n'
  // alone disappears without a space.
  for (char c : s) {
    if (c == '\r')
      out += "<BR>";
    else if (c != '\n')
      out += c;
  }
  return out;
}

// What a FONT tag saves on opening. Its closing tag takes back name, size, colour and brush, but
// not bold, italic or underline, which have tags of their own.
struct FontFrame {
  THtmlFont font;
  THtmlColor brush;
};

// Everything that carries from one line to the next.
struct State {
  // Its Escapement stays 0; the rotation is held in escapement and joined to the font in Apply.
  THtmlFont font;
  THtmlColor brush = htmlNone;
  std::vector<FontFrame> fonts;  // enclosing fonts of open FONT tags
  THtmlColor highlightColor = htmlBlack, highlightBrush = htmlNone;
  THtmlColor anchorBrush = htmlNone;
  int escapement = 0;
  int listLevel = 0;
  // Number of the latest link, counted from 1 over the whole text; HoverLink and FocusLink are
  // compared with it.
  int anchors = 0;
  int images = 0;
  AnsiString anchorTarget;
  bool inAnchor = false, hidden = false, shadow = false, sub = false, sup = false, error = false;
  THtmlColor paraColor = htmlNone;
  int align = 0, indent = 0;
  // Next unread character of the prepared text. A tag that belongs on the next line moves it back
  // to its own '<'.
  size_t pos = 0;
};

// Keeps references to the canvas, parameters and result, so these must outlive it.
class Engine {
 public:
  Engine(THtmlCanvas& canvas, const THtmlRect& rect, const THtmlDrawParams& params, THtmlDrawResult& result)
      : c_(canvas), r_(rect), p_(params), res_(result) {}

  void Run(const AnsiString& html);

 private:
  enum class Pass { Measure, Draw };
  struct Line {
    // extra is the additional room for sub- and superscript, kept apart from height so that Run
    // can add it and the drawing pass can take it off again.
    int width = 0, height = 0, extra = 0;
    // An icon with ALIGN TOP (1) or MIDDLE (2) raises the line's text; iconSize is its height.
    int raise = 0, iconSize = 0;
  };

  void Apply(const State& st) {
    THtmlFont f = st.font;
    f.Escapement = st.escapement;
    c_.SetFont(f);
    c_.SetBrushColor(st.brush);
  }
  THtmlColor EnclosingColor(const State& st) const {
    return st.fonts.empty() ? base_.Color : st.fonts.back().font.Color;
  }
  Line LayLine(State& st, Pass pass, int startX, int y, int lineHeight);
  // Applies the tag at st.pos; true when it ends the line.
  bool Tag(State& st, const AnsiString& tag, Pass pass, int& lx, int startX, int y, int lineHeight,
           Line& line, bool& bulletOnLine, bool draw);
  void Image(State& st, const AnsiString& tag, Pass pass, int& lx, int startX, int y, Line& line, bool draw,
             bool& endLine);
  bool Hit(int x1, int y1, int x2, int y2) const {
    // Right and bottom edges are excluded, so two pieces that touch never both claim a point.
    return p_.HitX >= x1 && p_.HitX < x2 && p_.HitY >= y1 && p_.HitY < y2;
  }
  void NoteLink(const State& st, int x1, int y1, int x2, int y2) {
    if (!st.inAnchor || !Hit(x1, y1, x2, y2)) return;
    res_.OnLink = true;
    res_.LinkTarget = st.anchorTarget;
    res_.LinkIndex = st.anchors;
    // The rectangle covers the piece of text or the icon under the point, not the whole link,
    // which may span several pieces or lines.
    res_.LinkRect = {x1, y1, x2, y2};
  }

  THtmlCanvas& c_;
  THtmlRect r_;
  const THtmlDrawParams& p_;
  THtmlDrawResult& res_;
  AnsiString text_;
  THtmlFont base_;
  THtmlColor background_ = htmlNone;
  // On in just one of the passes over a line, otherwise its text would land in PlainText twice.
  bool collectPlain_ = true;
  int extra_ = 0;  // the sub- and superscript room of the line being drawn, from its measuring
  Line measured_;  // the measuring of the line being drawn
};

void Engine::Run(const AnsiString& html) {
  base_ = c_.Font();
  const THtmlColor savedBrush = c_.BrushColor();
  background_ = c_.BackgroundColor();
  text_ = PrepareText(html);
  State st;
  st.font = base_;
  st.escapement = base_.Escapement;
  st.font.Escapement = 0;
  Apply(st);
  const int ghHeight = c_.TextHeight("gh");
  int y = r_.top;
  res_.XSize = res_.YSize = 0;
  while (st.pos < text_.size()) {
    // The measuring pass moves st to the end of the line. This copy lets the drawing pass read the
    // same characters with the same fonts, link numbers and list level.
    const State start = st;
    const bool lastPass = p_.MeasureOnly;
    collectPlain_ = lastPass;
    Apply(st);
    const Line line = LayLine(st, Pass::Measure, r_.left, y, 0);
    // An empty line, such as between two BR tags, still gets the height of "gh".
    const int height = std::max(line.height, ghHeight) + line.extra;
    int x = r_.left;
    if (st.align == 1) {
      if (r_.right - line.width > x) x = r_.right - line.width;
    } else if (st.align == 2) {
      if (r_.Width() - line.width > 0) x = r_.left + (r_.Width() - line.width) / 2;
    }
    x += st.indent;
    if (!lastPass) {
      st = start;
      collectPlain_ = true;
      // The drawing pass needs these before it meets the tags behind them: text in front of a
      // raised icon must be placed by that icon too.
      extra_ = line.extra;
      measured_ = line;
      Apply(st);
      LayLine(st, Pass::Draw, x, y, height);
    }
    res_.XSize = std::max(res_.XSize, line.width);
    y += height;
    res_.YSize += height;
    // Stops once the next line would lack room for "gh". The first line is drawn in any case, and
    // YSize then covers just the lines handled; when only measuring, the whole text is counted.
    if (!p_.MeasureOnly && y + ghHeight > r_.bottom) break;
  }
  res_.YSize = std::max(res_.YSize, ghHeight);
  c_.SetFont(base_);
  c_.SetBrushColor(savedBrush);
}

// Consumes text and tags from st.pos until the line is full, a tag ends it or the text runs out.
// Run loops until the text is used up, so each line must make progress: the first piece is
// accepted whatever its width.
Engine::Line Engine::LayLine(State& st, Pass pass, int startX, int y, int lineHeight) {
  Line line;
  const bool draw = pass == Pass::Draw && !p_.HitTestOnly;
  // When drawing, the room lost to alignment and indent is taken off. In a rectangle 200 wide, a
  // right-aligned line of 150 starts at 50 and has 150 left, so the same words fit as in the
  // measuring pass.
  const int avail = r_.Width() - (pass == Pass::Measure ? st.indent : startX - r_.left);
  int lx = 0;
  int trailing = 0;
  bool endsWithSpace = false, dropRest = false, bulletOnLine = false;
  // Paints a paragraph colour carried over from an earlier line, before any text of this line is
  // drawn over it.
  if (draw && st.paraColor != htmlNone) c_.FillRect({r_.left, y, r_.right, y + lineHeight}, st.paraColor);
  while (st.pos < text_.size()) {
    if (text_[st.pos] == '<') {
      const size_t close = text_.find('>', st.pos);
      // A '<' that is never closed ends the text; nothing from there on is shown.
      if (close == AnsiString::npos) {
        st.pos = text_.size();
        break;
      }
      const AnsiString tag = text_.substr(st.pos + 1, close - st.pos - 1);
      st.pos = close + 1;
      if (Tag(st, tag, pass, lx, startX, y, lineHeight, line, bulletOnLine, draw)) break;
      Apply(st);
      continue;
    }
    size_t end = text_.find('<', st.pos);
    if (end == AnsiString::npos) end = text_.size();
    // With wrapping, a piece is one word together with its trailing space; without it, everything
    // up to the next tag.
    if (p_.WordWrap) {
      const size_t space = text_.find(' ', st.pos);
      if (space != AnsiString::npos && space < end) end = space + 1;
    }
    const AnsiString raw = text_.substr(st.pos, end - st.pos);
    const AnsiString seg = DecodeSegment(raw);
    const int segHeight = c_.TextHeight(seg);
    // Counted before the test for hidden text, so hidden text takes no width but can still make
    // the line higher.
    line.height = std::max(line.height, segHeight);
    if (st.sub || st.sup) line.extra = std::max(line.extra, segHeight / 4);
    if (st.hidden || dropRest) {
      // Hidden text goes into PlainText, while text cut off behind an ellipsis does not.
      if (collectPlain_ && !dropRest) res_.PlainText += seg;
      st.pos = end;
      continue;
    }
    const int segWidth = c_.TextWidth(seg);
    const int spaceWidth = !seg.empty() && seg.back() == ' ' ? c_.TextWidth(" ") : 0;
    // The trailing space may hang over the edge. A piece that follows one without a trailing space
    // may not be parted from it: in "<B>wo</B>rd" the "rd" stays on the line even when it is too
    // wide. The same holds right after a bullet, where endsWithSpace is still false.
    const bool fits = lx + segWidth - spaceWidth <= avail || lx == 0 || !endsWithSpace;
    if (!fits && p_.WordWrap) break;
    if (collectPlain_) res_.PlainText += seg;
    if (pass == Pass::Draw) {
      const int x = startX + lx;
      // A quarter of the text height, which is also the room kept in extra. With a height of 16,
      // subscript moves down by 4; plain text has a cell from y to y + 16 in a line of 20, and
      // subscript one from y + 4 to y + 20.
      const int shift = st.sub ? segHeight / 4 : st.sup ? -segHeight / 4 : 0;
      THtmlRect cell{x, y + shift, p_.WordWrap ? x + segWidth : r_.right, y + lineHeight - extra_ + shift};
      // With an icon 32 high and text 13 high, TOP gives a cell from y to y + 13 and MIDDLE one
      // from y + 3 to y + 16. Any other line uses the full line height without the extra room.
      if (measured_.raise == 1) {
        // The text hangs from the icon's top.
        cell.bottom = cell.top + segHeight;
      } else if (measured_.raise == 2) {
        // The text stands on the icon's middle.
        cell.top = std::max(y, y + measured_.iconSize / 2 - segHeight) + shift;
        cell.bottom = cell.top + segHeight;
      }
      if (draw) {
        // The shadow goes first so that the text covers it.
        if (st.shadow) {
          THtmlFont f = c_.Font();
          const THtmlFont saved = f;
          f.Color = p_.ShadowColor;
          c_.SetFont(f);
          const THtmlRect shadowCell{cell.left + p_.ShadowOffset, cell.top + p_.ShadowOffset,
                                     cell.right + p_.ShadowOffset, cell.bottom + p_.ShadowOffset};
          c_.DrawTextLine(seg, shadowCell, THtmlEllipsis::None);
          c_.SetFont(saved);
        }
        // A piece squeezed into less than a "W" at the right edge is left out (a word split
        // by a tag runs on past the edge); a line's first piece always shows.
        if (lx == 0 || r_.right - x > c_.TextWidth("W")) {
          THtmlEllipsis ellipsis = THtmlEllipsis::None;
          // Without wrapping the cell reaches to the right edge and the canvas may shorten the
          // text. A ":\" anywhere in the whole text chooses the shortening meant for file paths.
          if (!p_.WordWrap)
            ellipsis = text_.find(":\\") != AnsiString::npos ? THtmlEllipsis::Path : THtmlEllipsis::End;
          c_.DrawTextLine(seg, cell, ellipsis);
        }
        if (st.error) {
          // The bottom row of text centred in its cell: a cell from 0 to 20 with text 14 high
          // gives 16. The red zigzag swings one pixel to each side of it in steps of two, starting
          // at an even x.
          const int baseline = (cell.top + cell.bottom + segHeight) / 2 - 1;
          int px = x & ~1;
          bool up = true;
          while (px < x + segWidth) {
            c_.Line(px, baseline + (up ? -1 : 1), px + 2, baseline + (up ? 1 : -1), htmlRed);
            px += 2;
            up = !up;
          }
        }
      }
      // Reached in the drawing pass, also when only hit testing, so focus and link data are not
      // filled in when only measuring.
      if (st.inAnchor && st.anchors == p_.FocusLink) res_.FocusTarget = st.anchorTarget;
      NoteLink(st, x, y, x + segWidth, y + lineHeight);
    }
    st.pos = end;
    lx += segWidth;
    trailing = spaceWidth;
    endsWithSpace = spaceWidth > 0;
    line.width = std::max(line.width, lx - trailing);
    // Later pieces are skipped up to the end of the line, but their tags still take effect, so the
    // next line starts with the right fonts and colours.
    if (!fits) dropRest = true;  // ellipsis mode: the rest of this line is cut off
  }
  return line;
}

bool Engine::Tag(State& st, const AnsiString& tag, Pass pass, int& lx, int startX, int y, int lineHeight,
                 Line& line, bool& bulletOnLine, bool draw) {
  if (tag.empty()) return false;
  const bool closing = tag[0] == '/';
  const AnsiString name = Upper(closing ? tag.substr(1) : tag);
  if (name.empty()) return false;
  const char c1 = name[0];
  // The second letter tells tags with the same first letter apart, and '>' stands for a name of
  // one letter: "B" gives '>', "BR" gives 'R' and "A HREF" gives '>', because a space follows the
  // A.
  const char c2 = name.size() > 1 && std::isalpha(static_cast<unsigned char>(name[1])) ? name[1] : '>';
  if (closing) {
    switch (c1) {
      case 'A':
        st.inAnchor = false;
        st.font.Underline = false;
        st.brush = st.anchorBrush;
        st.font.Color = EnclosingColor(st);
        break;
      case 'B':
        if (c2 == '>')
          st.font.Bold = false;
        else
          st.font.Color = EnclosingColor(st);
        break;
      case 'E':
        st.error = false;
        break;
      case 'F':
        if (!st.fonts.empty()) {
          const FontFrame frame = st.fonts.back();
          st.fonts.pop_back();
          st.font.Name = frame.font.Name;
          st.font.Size = frame.font.Size;
          st.font.Color = frame.font.Color;
          st.brush = frame.brush;
        }
        break;
      case 'H':
        st.font.Color = st.highlightColor;
        st.brush = st.highlightBrush;
        break;
      case 'I':
        st.font.Italic = false;
        break;
      case 'P':
        // Only the paragraph colour ends here; alignment and indent last until another P tag
        // changes them.
        st.paraColor = htmlNone;
        return true;
      case 'R':
        st.escapement = 0;
        break;
      case 'S':
        if (c2 == 'U') {
          st.sub = st.sup = false;
        } else if (c2 == 'H') {
          st.shadow = false;
        } else {
          st.font.StrikeOut = false;
        }
        break;
      case 'U':
        // "/UL" closes a list level while one is open; "/U" ends underlining.
        if (c2 == '>')
          st.font.Underline = false;
        else if (st.listLevel > 0)
          --st.listLevel;
        else
          st.font.Underline = false;
        break;
      case 'Z':
        st.hidden = false;
        break;
      default:
        break;
    }
    return false;
  }
  switch (c1) {
    case 'A': {
      ++st.anchors;
      const size_t open = tag.find('"');
      const size_t close = open == AnsiString::npos ? open : tag.find('"', open + 1);
      st.anchorTarget = close == AnsiString::npos ? AnsiString() : tag.substr(open + 1, close - open - 1);
      st.inAnchor = true;
      st.anchorBrush = st.brush;
      const bool hovered = st.anchors == p_.HoverLink;
      // With HoverStyle, just the link under the pointer is underlined and takes the hover
      // colours; without it, each link does.
      if (!p_.HoverStyle || hovered) {
        st.font.Underline = true;
        if (p_.HoverColor != htmlNone) st.brush = p_.HoverColor;
        if (p_.HoverFontColor != htmlNone) st.font.Color = p_.HoverFontColor;
      }
      // Set last, so it overrides the hover font colour except on a hovered link in HoverStyle.
      // Selected text keeps the colour it has.
      if (!p_.Selected && !(p_.HoverStyle && hovered && p_.HoverFontColor != htmlNone))
        st.font.Color = p_.URLColor;
      break;
    }
    case 'B':
      if (c2 == '>') {
        st.font.Bold = true;
      } else if (c2 == 'R') {
        if (collectPlain_) res_.PlainText += '\r';
        return true;
      } else if (c2 == 'L') {
        // In the off phase of blinking the text takes the background's colour but keeps its place,
        // so the layout does not jump.
        if (!p_.BlinkPhase) st.font.Color = background_;
      } else if (c2 == 'O') {
        const AnsiString bg = AttributeValue(tag, "BGCOLOR");
        // Fills the whole rectangle, covering anything drawn before it, so the tag belongs at the
        // start of the text.
        if (draw && (FindNoCase(bg, "CL") != AnsiString::npos || bg.find('#') != AnsiString::npos))
          c_.FillRect(r_, ColorValue(bg));
      }
      break;
    case 'E':
      st.error = true;
      break;
    case 'F': {
      st.fonts.push_back({st.font, st.brush});
      bool found;
      const AnsiString face = AttributeValue(tag, "FACE", found);
      if (found && !face.empty()) st.font.Name = face;
      const AnsiString color = AttributeValue(tag, " COLOR", found);
      if (found && !p_.Selected) st.font.Color = ColorValue(color);
      const AnsiString bg = AttributeValue(tag, "BGCOLOR", found);
      if (found && !p_.Selected) st.brush = ColorValue(bg);
      int size;
      if (NumberAttribute(tag, "SIZE", size) && size > 0) {
        static const int kSizes[] = {8, 10, 12, 14, 16};
        // Sizes 1 to 5 are steps of the table, so 3 gives 12; from 6 on the number is used as it
        // stands.
        st.font.Size = size <= 5 ? kSizes[size - 1] : size;
      }
      break;
    }
    case 'H':
      if (c2 == 'I') {
        st.highlightColor = st.font.Color;
        st.highlightBrush = st.brush;
        st.brush = htmlHighlight;
        st.font.Color = htmlHighlightText;
      } else if (c2 == 'R') {
        // The rule lies on the lower edge of the line that the tag closes.
        if (draw) c_.Line(r_.left, y + lineHeight, r_.right, y + lineHeight, htmlBlack);
        if (collectPlain_) res_.PlainText += '\r';
        return true;
      }
      break;
    case 'I':
      if (c2 == '>') {
        st.font.Italic = true;
      } else if (c2 == 'N') {
        int target;
        // X is a distance from the rectangle's left edge, not from the line's start, and only
        // moves forward. With left 10, a line starting at 10, lx 20 and X 50, lx becomes 50; with
        // lx 70 nothing changes.
        if (NumberAttribute(tag, "X", target) || ReadNumber(AttributeValue(tag, "X"), target)) {
          const int lineStart = pass == Pass::Measure ? r_.left + st.indent : startX;
          if (r_.left + target > lineStart + lx) lx = r_.left + target - lineStart;
          line.width = std::max(line.width, lx);
        }
      } else if (c2 == 'M') {
        bool endLine = false;
        Image(st, tag, pass, lx, startX, y, line, draw, endLine);
        return endLine;
      }
      break;
    case 'L': {
      // bulletOnLine belongs to one LayLine call, so the tag is accepted when it is read again on
      // the next line.
      if (bulletOnLine) {
        // A second item starts a line of its own: the tag is read again there.
        st.pos -= tag.size() + 2;
        return true;
      }
      bulletOnLine = true;
      // Each level indents by 12 and the bullet takes the last 12: at level 2 the text starts at
      // 24 and the bullet at 12. Odd and even levels use different signs.
      lx += 12 * st.listLevel;
      if (draw) {
        const THtmlFont text = c_.Font();
        THtmlFont symbol = text;
        symbol.Name = "Symbol";
        symbol.Underline = symbol.StrikeOut = false;
        c_.SetFont(symbol);
        const AnsiString bullet = st.listLevel % 2 == 1 ? AnsiString("\xB7") : AnsiString("o");
        const int x = startX + lx - 12;
        c_.DrawTextLine(bullet, {x, y, x + 12, y + lineHeight - extra_}, THtmlEllipsis::None);
        c_.SetFont(text);
      }
      break;
    }
    case 'P': {
      bool found;
      const AnsiString align = Upper(AttributeValue(tag, "ALIGN", found));
      if (found) {
        if (align == "RIGHT")
          st.align = 1;
        else if (align == "CENTER")
          st.align = 2;
        else if (align == "LEFT")
          st.align = 0;
      }
      int indent;
      if (NumberAttribute(tag, "INDENT", indent)) st.indent = indent;
      const AnsiString bg = AttributeValue(tag, "BGCOLOR", found);
      if (found) {
        st.paraColor = ColorValue(bg);
        // LayLine made its own fill before this tag was read, so the line that holds the tag is
        // painted here.
        if (draw) c_.FillRect({r_.left, y, r_.right, y + lineHeight}, st.paraColor);
      }
      break;
    }
    case 'R': {
      int angle;
      // The angle is multiplied by 10 because Windows fonts count escapement in tenths of a
      // degree: 45 gives 450.
      if (NumberAttribute(tag, "A", angle) || ReadNumber(AttributeValue(tag, "A"), angle))
        st.escapement = angle * 10;
      break;
    }
    case 'S':
      // Compared with the full name, attributes included, so strike-out is set by a bare "S"
      // alone.
      if (name == "S") {
        st.font.StrikeOut = true;
      } else if (c2 == 'H') {
        st.shadow = true;
      } else if (name == "SUB") {
        st.sub = true;
      } else if (name == "SUP") {
        st.sup = true;
      }
      break;
    case 'U':
      if (c2 == '>')
        st.font.Underline = true;
      else
        ++st.listLevel;
      break;
    case 'Z':
      st.hidden = true;
      break;
    default:
      break;
  }
  return false;
}

void Engine::Image(State& st, const AnsiString& tag, Pass pass, int& lx, int startX, int y, Line& line,
                   bool draw, bool& endLine) {
  ++st.images;
  bool hasAlt;
  AnsiString source = AttributeValue(tag, "SRC");
  const AnsiString alt = AttributeValue(tag, "ALT", hasAlt);
  // While the pointer is over the surrounding link, ALT names the picture to show in place of SRC.
  if (hasAlt && st.inAnchor && st.anchors == p_.HoverLink) source = alt;
  const AnsiString kind = Upper(source.substr(0, 5));
  if (kind != "SSYS:" && kind != "LSYS:") return;  // "IDX:" and others draw nothing
  const bool large = kind == "LSYS:";
  const AnsiString path = source.substr(5);
  int index = -1;
  // The path counts as an index only if it is exactly a number: "3" gives 3, while "3abc" and
  // "007" give -1 and are left to the canvas as a path.
  if (!ReadNumber(path, index) || std::to_string(index) != Trim(path)) index = -1;
  // 16 pixels at 96 dots per inch become 24 at 144; an IconScale of 1.5 then gives 36, rounded to
  // the nearest pixel.
  int size = (large ? 32 : 16) * c_.PixelsPerInch() / 96;
  if (p_.ScaledIcons) size = static_cast<int>(size * p_.IconScale + 0.5);
  const int avail = r_.Width() - (pass == Pass::Measure ? st.indent : startX - r_.left);
  // An icon wider than the whole line is not put off, since it would fit no better on the next one
  // and the layout would never advance.
  if (lx > 0 && lx + size > avail && size <= avail) {
    // It starts the next line: read the tag again there.
    st.pos -= tag.size() + 2;
    --st.images;
    endLine = true;
    return;
  }
  line.height = std::max(line.height, size);
  if (FindNoCase(tag, "ALIGN") != AnsiString::npos) {
    const int raise = FindNoCase(tag, "\"TOP") != AnsiString::npos      ? 1
                      : FindNoCase(tag, "\"MIDDLE") != AnsiString::npos ? 2
                                                                        : 0;
    // The largest aligned icon decides for the line; of two equal ones, the later.
    if (raise != 0 && size >= line.iconSize) {
      line.raise = raise;
      line.iconSize = size;
    }
  }
  if (pass == Pass::Draw) {
    const int x = startX + lx;
    const THtmlRect box{x, y, x + size, y + size};
    if (draw) c_.DrawSystemIcon(path, index, large, box, p_.ScaledIcons);
    NoteLink(st, box.left, box.top, box.right, box.bottom);
  }
  lx += size;
  line.width = std::max(line.width, lx);
}

}  // namespace

bool DrawHtml(THtmlCanvas& Canvas, const AnsiString& Html, const THtmlRect& Rect,
              const THtmlDrawParams& Params, THtmlDrawResult& Result) {
  // Clears what an earlier call left in Result, since Engine adds to PlainText and sets OnLink
  // only on a hit.
  Result = THtmlDrawResult();
  Engine(Canvas, Rect, Params, Result).Run(Html);
  return Result.OnLink;
}

THtmlColor HtmlColorToColor(const AnsiString& Name) {
  for (const auto& c : kColors)
    if (Name == c.name) return c.color;
  return htmlBlack;
}

THtmlColor HtmlHexToColor(const AnsiString& Value) {
  // Too short a text, a missing '#' or a character that is no hex digit gives black. Anything
  // behind the six digits is ignored.
  if (Value.size() < 7 || Value[0] != '#') return htmlBlack;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      const char h = Up(Value[1 + 2 * i + k]);
      int d;
      if (h >= '0' && h <= '9')
        d = h - '0';
      else if (h >= 'A' && h <= 'F')
        d = h - 'A' + 10;
      else
        return htmlBlack;
      v = v * 16 + d;
    }
    rgb[i] = v;
  }
  // Red goes into the lowest byte: "#FF8000" gives 255 + 128 * 256 + 0 = 0x0080FF.
  return rgb[0] + rgb[1] * 256 + rgb[2] * 65536;
}

// Makes text show literally in DrawHtml. Each character is looked at once, so the '&' of an
// inserted entity is not escaped again: "a<b&c" becomes "a&lt;b&amp;c".
AnsiString EscapeHtmlText(const AnsiString& Text) {
  AnsiString out;
  out.reserve(Text.size());
  for (char c : Text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// Strips tags without any layout and leaves entities undecoded. BR and HR become "\r\n", whereas
// PlainText from DrawHtml gets a single '\r'.
AnsiString MarkupToPlainText(const AnsiString& Html) {
  AnsiString out;
  size_t i = 0;
  while (i < Html.size()) {
    if (Html[i] != '<') {
      out += Html[i++];
      continue;
    }
    const size_t close = Html.find('>', i);
    if (close == AnsiString::npos) {
      // An unclosed '<' and all behind it is kept as text here, while LayLine drops it.
      out += Html.substr(i);
      break;
    }
    const AnsiString name = Upper(Html.substr(i + 1, 2));
    if (name == "BR" || name == "HR") out += "\r\n";
    i = close + 1;
  }
  return out;
}
