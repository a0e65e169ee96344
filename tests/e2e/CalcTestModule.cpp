// A calculation module for the end-to-end tests: the base form of the document modules,
// which on the host's data takes over or cancels as the map's item "TESTMODULE" asks
// ("TAKEOVER", "CANCEL"; anything else waits for the host to close it). Failures shown to
// the user and errors that reach the application are appended to the file named by the
// environment variable GLAS_TEST_MODULE_LOG, one line each, instead of being shown.
#include <windows.h>

#include <cstdio>

#include "glasscalc/UModuleMain.h"
#include "hostlink/UCalcBasisPipeClass.h"

namespace {

void LogLine(const AnsiString& text) {
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"GLAS_TEST_MODULE_LOG", path, MAX_PATH) == 0) return;
  FILE* f = _wfopen(path, L"ab");
  if (!f) return;
  AnsiString line;
  for (char c : text)
    line += c == '\r' ? AnsiString("\\r") : c == '\n' ? AnsiString("\\n") : AnsiString(1, c);
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

class TCalcTestModule : public TCalcBasisPipeClass {
 public:
  using TCalcBasisPipeClass::TCalcBasisPipeClass;
  AnsiString ClassName() const override { return "TCalcTestModule"; }

  void FormCreate(TObject* Sender) override {
    TCalcBasisPipeClass::FormCreate(Sender);
    // Long texts of the rows are kept only with the second line, on before the rows arrive.
    if (IPositionGrid* grid = OrderGrid()) grid->SetUseSecondLine(true);
  }

  void ProcessHostData(Integer Mode) override {
    TCalcBasisPipeClass::ProcessHostData(Mode);
    if (!HostDataRead) return;
    const std::vector<AnsiString> ask = MapKM->Lookup("Ident", {"TESTMODULE"}, "ValueB");
    const AnsiString action = ask.empty() ? AnsiString() : ask[0];
    LogLine("document " + IntToStr(BasisParameter.CPID) + " " + BasisParameter.ADRESSNAME + " compress " +
            (BasisParameter.CanCompress ? "1" : "0"));
    if (action == "TAKEOVER") {
      CalcFileName =
          BasisParameter.ConnectPath + "GLASERCALCMODULEFILES\\" + IntToStr(BasisParameter.CPID) + ".CALC";
      if (WriteResult()) {
        SetModalResult(mrOk);
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
      }
    } else if (action == "CANCEL") {
      PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
  }

 protected:
  void ShowFailure(const AnsiString& Text) override { LogLine("failure " + Text); }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return RunModuleProcess([] {
    // What reaches the application is logged, and the module closes as after a failure.
    Application->OnException = [](TObject*, const std::exception& e) {
      LogLine(AnsiString("error ") + e.what());
      if (Application->MainForm()) PostMessageW(Application->MainForm()->Handle(), WM_CLOSE, 0, 0);
    };
    return RunMainForm<TCalcTestModule>();
  });
}
