/*
 * Reads the additional info lines of a record from a blob in one of two forms and orders them by
 * ORG_ID. LoadFromBlob looks at the first bytes, then either lets a temporary TAddInfoLinesWrapper
 * parse a component stream and copies its lines with Assign, or hands the stream to LoadFromCSV;
 * Sort comes last. The component reader is strict and raises EReadError on an unknown property or
 * a wrong value kind. LoadFromBlob catches that, so its caller sees an empty or shorter list, not
 * an error.
 */
#include "core/ULinked.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/UCSVReader.h"
#include "platform/rtl/ComponentStream.h"

// ---- TAddInfoLine ------------------------------------------------------------------------

AnsiString& TAddInfoLine::Text(int Number) {
  // The pointer table lets loops and the stream reader address the eight members by number; number
  // 1 is entry 0. Callers assign to the returned reference or move from it.
  AnsiString* texts[] = {&_1, &_2, &_3, &_4, &_5, &_6, &_7, &_8};
  if (Number < 1 || Number > 8)
    throw EListError(
        "Textnummer au\xDF"
        "erhalb von 1 bis 8: " +
        IntToStr(Number));
  return *texts[Number - 1];
}

void TAddInfoLine::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TAddInfoLine*>(Source);
  if (source == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  ORG_ID = source->ORG_ID;
  for (int n = 1; n <= 8; ++n) Text(n) = source->Text(n);
  Forcedelete = source->Forcedelete;
  ExtraText = source->ExtraText;
}

// ---- TAddInfoLines -----------------------------------------------------------------------

void TAddInfoLines::Clear() {
  Info1.clear();
  Info2 = 0;
  TCollection::Clear();
}

TAddInfoLine* TAddInfoLines::Items(int Index) const {
  return static_cast<TAddInfoLine*>(TCollection::Items(Index));
}

void TAddInfoLines::Assign(TPersistent* Source) {
  TCollection::Assign(Source);
  if (auto* source = dynamic_cast<TAddInfoLines*>(Source)) {
    Flag = source->Flag;
    Info1 = source->Info1;
    Info2 = source->Info2;
  }
}

void TAddInfoLines::Sort() {
  const int n = Count();
  if (n < 2) return;
  // A stable sort in n log n: lines of equal id keep their order, and no crafted order of
  // ids makes it quadratic. The lines change places by copying their contents, so the
  // items themselves stay where they are.
  struct Content {
    Integer id;
    AnsiString texts[8];
    bool forcedelete;
    AnsiString extra;
  };
  std::vector<Content> contents(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TAddInfoLine* line = Items(i);
    Content& c = contents[static_cast<size_t>(i)];
    c.id = line->ORG_ID;
    // The texts are moved out, so the lines hold no usable texts until the second loop writes them
    // back in sorted order.
    for (int t = 1; t <= 8; ++t) c.texts[t - 1] = std::move(line->Text(t));
    c.forcedelete = line->Forcedelete;
    c.extra = std::move(line->ExtraText);
  }
  // Ids 5, 2, 5 become 2, the first 5, the second 5. Comparing the id alone is what leaves equal
  // ids in their order.
  std::stable_sort(contents.begin(), contents.end(),
                   [](const Content& a, const Content& b) { return a.id < b.id; });
  for (int i = 0; i < n; ++i) {
    TAddInfoLine* line = Items(i);
    Content& c = contents[static_cast<size_t>(i)];
    line->ORG_ID = c.id;
    for (int t = 1; t <= 8; ++t) line->Text(t) = std::move(c.texts[t - 1]);
    line->Forcedelete = c.forcedelete;
    line->ExtraText = std::move(c.extra);
  }
}

void TAddInfoLines::LoadFromCSV(TStream* Stream) {
  Clear();
  Stream->SetPosition(0);
  TCSVReader reader(Stream, ',');
  // The row is split at commas before the escapes are decoded, so an escaped comma stays inside
  // its field.
  auto field = [&](int i) { return Trim(DecodePercentEscapes(reader.Fields(i))); };
  while (reader.ReadRow()) {
    const AnsiString first = field(0);
    if (first == "Info1") {
      Info1 = field(1);
    } else if (first == "Info2") {
      Info2 = StrToIntDef(field(1), 0);
    } else {
      // Columns of such a row: 0 ExtraText, 1 the id, 2 to 9 the texts 1 to 8, 10 the flag, which
      // is set by exactly "1". An id that is not a number becomes 0.
      auto* line = static_cast<TAddInfoLine*>(Add());
      line->ExtraText = first;
      line->ORG_ID = StrToIntDef(field(1), 0);
      for (int n = 1; n <= 8; ++n) line->Text(n) = field(n + 1);
      line->Forcedelete = field(10) == "1";
    }
  }
}

void TAddInfoLines::LoadFromBlob(TStream* Stream) {
  try {
    Clear();
    Flag = 0;
    char head[4] = {};
    Stream->SetPosition(0);
    const bool component =
        Stream->Size() >= 5 && Stream->Read(head, 4) == 4 && HasComponentSignature(head, sizeof head);
    Stream->SetPosition(0);
    if (component) {
      TAddInfoLinesWrapper wrapper(nullptr);
      wrapper.AddInfoLines = new TAddInfoLines();
      wrapper.ReadFromStream(Stream);
      // The wrapper deletes its collection at the end of this block, so the lines are copied out.
      // Assign also copies the collection's own Info1 and Info2, which the reader does not fill;
      // the stream's values sit on the wrapper and have to be set afterwards.
      Assign(wrapper.AddInfoLines);
      Sort();
      Info1 = wrapper.Info1;
      Info2 = wrapper.Info2;
      Flag = 0;
    } else {
      // An exception in here skips Sort, so lines kept from damaged CSV stay in stream order.
      LoadFromCSV(Stream);
      Sort();
    }
  } catch (const std::exception&) {
    // Damaged data gives the lines read before the damage.
  }
}

// ---- TAddInfoLinesWrapper ----------------------------------------------------------------

namespace {

[[noreturn]] void UnknownProperty(const AnsiString& name) {
  throw EReadError("Eigenschaft " + name + " existiert nicht");
}

void Expect(const TStreamProperty& p, TStreamValue::TKind kind) {
  if (p.Value.Kind != kind) throw EReadError("Ung\xFCltiger Eigenschaftswert f\xFCr " + p.Name);
}

void ReadLine(TAddInfoLine* line, const std::vector<TStreamProperty>& props) {
  for (const TStreamProperty& p : props) {
    if (SameText(p.Name, "ORG_ID")) {
      Expect(p, TStreamValue::svInteger);
      line->ORG_ID = p.Value.IntValue;
    } else if (SameText(p.Name, "Forcedelete")) {
      Expect(p, TStreamValue::svBoolean);
      line->Forcedelete = p.Value.BoolValue;
    } else if (p.Name.size() == 2 && p.Name[0] == '_' && p.Name[1] >= '1' && p.Name[1] <= '8') {
      Expect(p, TStreamValue::svString);
      // The digit character gives the number: '3' - '0' is 3. The condition above limits it to 1
      // to 8, the range Text accepts.
      line->Text(p.Name[1] - '0') = p.Value.Text;
    } else {
      UnknownProperty(p.Name);
    }
  }
}

}  // namespace

void TAddInfoLinesWrapper::ReadFromStream(TStream* Stream) {
  const TStreamComponent c = ReadComponentStream(Stream);
  if (!c.Name.empty()) SetName(c.Name);
  for (const TStreamProperty& p : c.Properties) {
    if (SameText(p.Name, "AddInfoLines")) {
      Expect(p, TStreamValue::svCollection);
      if (AddInfoLines == nullptr) AddInfoLines = new TAddInfoLines();
      // The qualified call removes the lines but leaves the collection's Info1 and Info2 alone,
      // which TAddInfoLines::Clear would reset.
      AddInfoLines->TCollection::Clear();
      for (const TStreamCollectionItem& item : p.Value.Items)
        ReadLine(static_cast<TAddInfoLine*>(AddInfoLines->Add()), item.Properties);
    } else if (SameText(p.Name, "Info1")) {
      Expect(p, TStreamValue::svString);
      Info1 = p.Value.Text;
    } else if (SameText(p.Name, "Info2")) {
      Expect(p, TStreamValue::svInteger);
      Info2 = p.Value.IntValue;
    } else if (SameText(p.Name, "Tag")) {
      Expect(p, TStreamValue::svInteger);
      SetTag(p.Value.IntValue);
    } else {
      UnknownProperty(p.Name);
    }
  }
}
