// The shared order map as the base form meets it: a real named mapping of 4,096, 999,999,
// 1,000,000 or 1,048,576 bytes, in the paging file or over a file, with the input at its
// start and zeros, 0xFF or the input again behind it, named to the form by a host data
// message. The form opens it, loads the table, the document context and the rows into its
// real preview grid: the document loads, or exactly one failure is shown (by the form, or
// by the application for an area it could not open), never none and never two. A loaded
// document taken over is written back into the area and loads again the same.
#include <memory>

#include "fuzz/FuzzClassLibrary.h"
#include "fuzz/FuzzTarget.h"
#include "hostlink/UCalcBasisPipeClass.h"

namespace {

std::wstring Wide(const AnsiString& s) {
  WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

// The form with its message box and its posted close noted instead.
class TFuzzCalc : public TCalcBasisPipeClass {
 public:
  using TCalcBasisPipeClass::TCalcBasisPipeClass;
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  void PostClose() override { ++closeRequests; }
  void SendDone6067() override {}
  using TCalcBasisPipeClass::MapView;
  // The host data message as the suite connection hands it over; what escapes goes to the
  // application, as from the pipe window.
  void HostData(const AnsiString& name) {
    try {
      HostMessage(SUITEMSG_HOSTDATA, 0, 0, 0, name + "\r\n", HostWnd, 0);
    } catch (...) {
      Application->HandleException(this);
    }
  }
  std::vector<AnsiString> failures;
  int closeRequests = 0;
};

// The application's error display, noted while one input runs.
class TShownErrors {
 public:
  TShownErrors() : saved_(Application->OnException) {
    Application->OnException = [this](TObject*, const std::exception& e) { errors.push_back(e.what()); };
  }
  ~TShownErrors() { Application->OnException = saved_; }
  std::vector<AnsiString> errors;

 private:
  std::function<void(TObject*, const std::exception&)> saved_;
};

// A named mapping of Size bytes, over a temporary file or in the paging file.
class TFuzzArea {
 public:
  TFuzzArea(DWORD size, bool overFile) {
    static int counter = 0;
    name = "GlasFuzzMap_" + IntToStr(static_cast<int>(GetCurrentProcessId())) + "_" + IntToStr(++counter);
    HANDLE backing = INVALID_HANDLE_VALUE;
    if (overFile) {
      wchar_t temp[MAX_PATH];
      GetTempPathW(MAX_PATH, temp);
      file_ = std::wstring(temp) + Wide(name) + L".map";
      backing = CreateFileW(file_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
      FUZZ_CHECK(backing != INVALID_HANDLE_VALUE);
    }
    mapping_ = CreateFileMappingW(backing, nullptr, PAGE_READWRITE, 0, size, Wide(name).c_str());
    if (backing != INVALID_HANDLE_VALUE) CloseHandle(backing);
    FUZZ_CHECK(mapping_ != nullptr);
    view_ = static_cast<char*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, size));
    FUZZ_CHECK(view_ != nullptr);
    size_ = size;
  }
  ~TFuzzArea() {
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
    if (!file_.empty()) DeleteFileW(file_.c_str());
  }
  char* Bytes() const { return view_; }
  DWORD Size() const { return size_; }
  AnsiString name;

 private:
  HANDLE mapping_ = nullptr;
  char* view_ = nullptr;
  DWORD size_ = 0;
  std::wstring file_;
};

// The input's bytes at the area's start; behind them zeros, 0xFF or the input repeated.
void Fill(TFuzzArea& area, const AnsiString& bytes, int fill) {
  char* p = area.Bytes();
  const size_t size = area.Size();
  const size_t n = std::min(bytes.size(), size);
  std::memcpy(p, bytes.data(), n);
  if (fill == 1) {
    std::memset(p + n, 0xFF, size - n);
  } else if (fill == 2 && n > 0) {
    for (size_t at = n; at < size; at += n) std::memcpy(p + at, bytes.data(), std::min(n, size - at));
  }
}

std::unique_ptr<TFuzzCalc> NewCalc() {
  std::unique_ptr<TFuzzCalc> form(NewForm<TFuzzCalc>(nullptr));
  form->HostWnd = 77;
  return form;
}

AnsiString TableText(TkbmMemTable* table) {
  TMemoryStream s;
  table->SaveToStream(s);
  return AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

}  // namespace

GLAS_FUZZ_TARGET(map_open) {
  StartFuzzClassLibrary();
  TFuzzInput in(data, size);
  const uint8_t settings = in.Byte();
  static const DWORD sizes[] = {4096, 999999, 1000000, 1048576};
  const DWORD areaSize = sizes[settings & 3];
  const int fill = (settings >> 2) & 3;
  const bool overFile = settings & 16, takeOver = settings & 32;
  TFuzzArea area(areaSize, overFile);
  Fill(area, in.Rest(), fill);

  TShownErrors shown;
  auto form = NewCalc();
  form->HostData(area.name);
  const size_t failuresShown = form->failures.size() + shown.errors.size();
  if (form->HostDataRead) {
    FUZZ_CHECK(failuresShown == 0 && form->closeRequests == 0);
  } else {
    // Not loaded: one failure, and the form goes away.
    FUZZ_CHECK(failuresShown == 1);
    if (!form->failures.empty()) {
      FUZZ_CHECK(form->failures[0].rfind(TCalcBasisPipeClass::LoadFailureHeadline, 0) == 0);
      FUZZ_CHECK(form->closeRequests == 1);
    } else {
      // The area itself could not be opened: nothing of it stays with the form.
      FUZZ_CHECK(form->MapView() == nullptr);
    }
    return 0;
  }
  // Only an area whose pages hold the map's size holds the document (the pages are whole
  // and shared: one of 999,999 bytes has its last byte in the same page for both sides).
  FUZZ_CHECK((areaSize + 4095) / 4096 * 4096 >= static_cast<DWORD>(OrderMapSize));
  if (!takeOver) return 0;
  form->CalcFileName = "C:\\Daten\\4711.CALC";
  if (!form->WriteResult()) {
    FUZZ_CHECK(form->failures.size() == 1);
    FUZZ_CHECK(form->failures[0].rfind(TCalcBasisPipeClass::WriteFailureHeadline, 0) == 0);
    return 0;
  }
  FUZZ_CHECK(form->failures.empty());
  const AnsiString written = TableText(form->MapKM);
  form.reset();
  auto again = NewCalc();
  again->HostData(area.name);
  FUZZ_CHECK(again->HostDataRead && again->failures.empty() && shown.errors.empty());
  FUZZ_CHECK(TableText(again->MapKM) == written);
  return 0;
}
