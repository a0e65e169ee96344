// The data-set filter parser on arbitrary texts, and the filters it accepts run on a small
// table of the database: a filter is refused with EFilterError or selects records, and
// never fails later when it runs. With flag 2 the input builds a condition in code instead:
// its text must read back as a filter leaving the same records (at least them, where a
// "begins with" text holds a '*' or '?' that the text cannot say).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/db/AdsTable.h"

namespace {

struct TFixture {
  std::filesystem::path folder;
  TAdsConnection connection{nullptr};
  TAdsTable table{nullptr};

  TFixture() {
    folder = std::filesystem::temp_directory_path() /
             ("glas_fuzz_filter_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    connection.SetConnectPath(folder.string());
    connection.CreateDatabase();
    connection.Connect();
    TAdsTable maker(nullptr);
    maker.SetAdsConnection(&connection);
    maker.SetTableName("Artikelmain.ADT");
    maker.FieldDefs().Add("ID", ftAutoInc);
    maker.FieldDefs().Add("ARTN", ftString, 20);
    maker.FieldDefs().Add("VKEU", ftCurrency);
    maker.FieldDefs().Add("GRUP", ftInteger);
    maker.FieldDefs().Add("BST", ftFloat);
    maker.FieldDefs().Add("MEM", ftMemo);
    maker.FieldDefs().Add("AKTIV", ftBoolean);
    maker.FieldDefs().Add("DATUM", ftDate);
    maker.FieldDefs().Add("BILD", ftBlob);
    maker.IndexDefs().Add("ARTN", "ARTN", TIndexOptions{false, true, false, false, false});
    maker.CreateTable();
    maker.Open();
    const char* const artn[] = {"A-1", "a-2", "Ä-3", ""};
    for (int i = 0; i < 4; ++i) {
      maker.Append();
      maker.FieldByName("ARTN")->SetAsString(artn[i]);
      maker.FieldByName("VKEU")->SetAsString(i % 2 ? "12,5" : "-3");
      maker.FieldByName("GRUP")->SetAsInteger(i - 1);
      maker.FieldByName("BST")->SetAsFloat(i * 0.5L);
      maker.FieldByName("AKTIV")->SetAsBoolean(i % 2);
      if (i) maker.FieldByName("DATUM")->SetAsString("17.12.2026");
      maker.Post();
    }
    table.SetAdsConnection(&connection);
    table.SetTableName("Artikelmain.ADT");
    table.Open();
  }
};

TFixture& Fixture() {
  // Kept for the whole run; the folder is the process's own.
  static TFixture* fixture = new TFixture();
  return *fixture;
}

const char* const kFields[] = {"ID",    "ARTN",  "VKEU", "GRUP", "BST", "MEM",
                               "AKTIV", "DATUM", "BILD", "artn", "NOPE"};

const char* FieldFrom(TFuzzInput& in) { return kFields[in.Byte() % (sizeof kFields / sizeof *kFields)]; }

TFilterValue ValueFrom(TFuzzInput& in) {
  switch (in.Byte() % 5) {
    case 0: {
      int64_t v = static_cast<int8_t>(in.Byte());  // sign of the first byte, then more
      for (int n = in.Byte() % 8; n > 0; --n)
        v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8 | in.Byte());
      return TFilterValue::Integer(v);
    }
    case 1: {
      uint8_t bytes[sizeof(double)] = {};
      for (uint8_t& b : bytes) b = in.Byte();
      double v;
      std::memcpy(&v, bytes, sizeof v);
      return TFilterValue::Number(v);  // an infinite value or none is refused
    }
    case 2:
      return TFilterValue::Text(in.Text());
    case 3:
      return TFilterValue::Boolean(in.Byte() & 1);
    default:
      return TFilterValue::Date(static_cast<int16_t>(in.Byte() << 8 | in.Byte()) * 8.0 + in.Byte() / 256.0);
  }
}

// A condition from the input's steps, kept on a stack; nothing when it is refused.
std::optional<TFilterCondition> BuildFrom(TFuzzInput& in, bool& wildPrefix) {
  std::vector<TFilterCondition> stack;
  try {
    for (int step = 0; step < 300 && !in.Empty(); ++step) {
      const uint8_t what = in.Byte();
      switch (what % 6) {
        case 0:
        case 1: {
          const char* field = FieldFrom(in);
          stack.push_back(
              TFilterCondition::Compare(field, static_cast<TFilterOperator>(in.Byte() % 3), ValueFrom(in)));
          break;
        }
        case 2: {
          const char* field = FieldFrom(in);
          const AnsiString prefix = in.Text();
          wildPrefix |= prefix.find_first_of("*?") != AnsiString::npos;
          stack.push_back(TFilterCondition::BeginsWith(field, prefix));
          break;
        }
        case 3: {
          const char* field = FieldFrom(in);
          std::vector<TFilterValue> values;
          for (int n = in.Byte() % 8; n > 0; --n) values.push_back(ValueFrom(in));
          stack.push_back(TFilterCondition::OneOf(field, values));
          break;
        }
        default:
          if (stack.size() >= 2) {
            TFilterCondition b = stack.back();
            stack.pop_back();
            TFilterCondition a = stack.back();
            stack.back() = what % 6 == 4 ? TFilterCondition::And(a, b) : TFilterCondition::Or(a, b);
          }
      }
    }
    if (stack.empty()) return std::nullopt;
    TFilterCondition all = stack[0];
    for (size_t i = 1; i < stack.size(); ++i) all = TFilterCondition::And(all, stack[i]);
    return all;
  } catch (const EFilterError&) {
    return std::nullopt;
  }
}

// Row ids of the records seen, in their order.
std::vector<TBookmark> Seen(TAdsTable& t) {
  std::vector<TBookmark> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.GetBookmark());
  return out;
}

int BuiltCondition(TAdsTable& t, TFuzzInput& in) {
  bool wildPrefix = false;
  std::optional<TFilterCondition> condition = BuildFrom(in, wildPrefix);
  if (!condition) return 0;
  try {
    t.SetFilterCondition(*condition);
  } catch (const EFilterError&) {
    return 0;
  }
  t.SetFiltered(true);
  std::vector<TBookmark> built = Seen(t);
  FUZZ_CHECK(t.Filter() == condition->Text());
  // Its text reads back, and leaves the same records.
  bool readBack = true;
  try {
    t.SetFilter(t.Filter());
  } catch (const EFilterError&) {
    readBack = false;
  }
  FUZZ_CHECK(readBack);
  std::vector<TBookmark> again = Seen(t);
  if (wildPrefix) {
    std::vector<TBookmark> a = built, b = again;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    FUZZ_CHECK(std::includes(b.begin(), b.end(), a.begin(), a.end()));
  } else {
    FUZZ_CHECK(built == again);
  }
  return 0;
}

}  // namespace

GLAS_FUZZ_TARGET(filter) {
  TAdsTable& t = Fixture().table;
  TFuzzInput in(data, size);
  const uint8_t flags = in.Byte();
  t.SetFiltered(false);
  t.SetIndexName(flags & 1 ? "ARTN" : "");
  if (flags & 2) return BuiltCondition(t, in);
  const AnsiString text = in.Rest();
  try {
    t.SetFilter(text);
  } catch (const EFilterError&) {
    return 0;
  }
  // Accepted: running it must work.
  t.SetFiltered(true);
  int seen = 0;
  for (t.First(); !t.Eof(); t.Next()) ++seen;
  FUZZ_CHECK(seen == t.RecordCount() && seen <= 4);
  return 0;
}
