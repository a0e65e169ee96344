/*
 * Brings up the process-wide parts of the suite and takes them down again. Initialize starts the
 * vocabulary first, then obtains the clipboard format numbers, registers the plug-in and
 * auto-action classes, and creates the helper record and settings last. Finalize begins with the
 * settings and ends with the vocabulary. The format variables and the class registry are shared
 * state, usable only between the two calls.
 */
#include "core/USuiteStartup.h"

#include "core/UAdressExtraSetup.h"
#include "core/UAutoActions.h"
#include "core/UBookItem.h"
#include "core/UKexonChannelClass.h"
#include "core/UKexonSetup.h"
#include "core/UPattern.h"
#include "core/UQXHelperSetup.h"
#include "core/USuiteVocabulary.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/ClipboardFormats.h"

unsigned CF_HTML = 0;
unsigned CF_RTF = 0;
unsigned CF_CSV = 0;
unsigned CF_QXANYDATA = 0;
unsigned CF_DATAGRIDDATA = 0;

namespace {

// Holds the names registered by RegisterPluginBases and RegisterAutoActions. A class added there
// must be added here too, or it stays registered after Finalize.
const char* const pluginClasses[] = {"TPartListFunction", "TFKexonMathFunction",  "TCustomExtraCalcProvider",
                                     "TFKexonChannel",    "TFKexonSimpleChannel", "TFKexonSimpleFunction",
                                     "TAutoActionItem",   "TAutoActionItems"};

void RegisterAutoActions() {
  // The setter casts the number straight to TAutoActionMode, so the names must follow the order of
  // the enum's values.
  const std::vector<AnsiString> modes = {"aa_none", "aa_manual", "aa_auto"};
  // Describes one mode property through a member pointer, with aa_none as its default. The
  // accessors capture the pointer by value because they are used after this function has returned.
  auto mode = [&](TClassBuilder<TAutoActionItem>& b, const char* name,
                  TAutoActionMode TAutoActionItem::*member) {
    b.Enum(
         name, "TAutoActionMode", modes, [member](TAutoActionItem* o) { return o->*member; },
         [member](TAutoActionItem* o, int v) { o->*member = static_cast<TAutoActionMode>(v); })
        .Default(Variant(static_cast<int32_t>(aa_none)));
  };
  // The same for a switch, with false as the default.
  auto flag = [](TClassBuilder<TAutoActionItem>& b, const char* name, bool TAutoActionItem::*member) {
    b.Bool(
         name, [member](TAutoActionItem* o) { return o->*member; },
         [member](TAutoActionItem* o, bool v) { o->*member = v; })
        .Default(Variant(false));
  };
  TClassBuilder<TAutoActionItem> item("TAutoActionItem", "TCollectionItem");
  mode(item, "PDFFileAfterClose", &TAutoActionItem::PDFFileAfterClose);
  mode(item, "PDFFileAfterSave", &TAutoActionItem::PDFFileAfterSave);
  mode(item, "WVLAfterSave", &TAutoActionItem::WVLAfterSave);
  mode(item, "WVLAfterClose", &TAutoActionItem::WVLAfterClose);
  mode(item, "PrintAfterSendClose", &TAutoActionItem::PrintAfterSendClose);
  flag(item, "SendAfterPrintClose", &TAutoActionItem::SendAfterPrintClose);
  // Has an enum of its own, so the mode helper does not fit; the order of names matters here as
  // well.
  item.Enum(
          "DefaultMailType", "TAutoActionMailType", {"aa_html", "aa_pdf", "aa_text"},
          [](TAutoActionItem* o) { return o->DefaultMailType; },
          [](TAutoActionItem* o, int v) { o->DefaultMailType = static_cast<TAutoActionMailType>(v); })
      .Default(Variant(static_cast<int32_t>(aa_html)));
  // The one property here that is given no default.
  item.Str(
      "BCC", [](TAutoActionItem* o) { return o->BCC; },
      [](TAutoActionItem* o, const AnsiString& v) { o->BCC = v; });
  flag(item, "SLayout", &TAutoActionItem::SLayout);
  flag(item, "NextDocByClose", &TAutoActionItem::NextDocByClose);
  // The collection declares no properties of its own, so a temporary builder is enough.
  TClassBuilder<TAutoActionItems>("TAutoActionItems", "TCollection");
}

void RegisterPluginBases() {
  TClassBuilder<TPartListFunction>("TPartListFunction", "TPersistent");
  TClassBuilder<TFKexonMathFunction>("TFKexonMathFunction", "TPersistent");
  TClassBuilder<TCustomExtraCalcProvider>("TCustomExtraCalcProvider", "TPersistent");
  // Only this base is marked Creatable; the others are registered by name and parent alone.
  TClassBuilder<TFKexonChannel>("TFKexonChannel", "TForm").Creatable();
  TClassBuilder<TFKexonSimpleChannel>("TFKexonSimpleChannel", "TPersistent");
  TClassBuilder<TFKexonSimpleFunction>("TFKexonSimpleFunction", "TPersistent");
}

}  // namespace

namespace USuiteStartup {

void Initialize() {
  USuiteVocabulary::Initialize();
  // Windows gives the same number to every program that registers the same name, so the spelling
  // must match exactly for data to be exchanged. The numbers are known only at run time and cannot
  // serve as case labels.
  CF_HTML = RegisterClipboardFormatName("HTML Format");
  CF_RTF = RegisterClipboardFormatName("Rich Text Format");
  CF_CSV = RegisterClipboardFormatName("CSV");
  CF_QXANYDATA = RegisterClipboardFormatName("QXAnyData");
  CF_DATAGRIDDATA = RegisterClipboardFormatName("CF_DATAGRIDDATA");
  RegisterPluginBases();
  RegisterAutoActions();
  UQXHelperSetup::Initialize();
  // Application must already exist, as it is handed over here.
  UKexonSetup::Initialize(Application);
}

void Finalize() {
  // The settings came up last and go first, while the helper record, classes and vocabulary are
  // still there.
  UKexonSetup::Finalize();
  UAdressExtraSetup::Finalize();
  UQXHelperSetup::Finalize();
  for (const char* name : pluginClasses) UnRegisterClass(name);
  // Windows has no call to unregister a format; zero only marks the variables as unset.
  CF_HTML = CF_RTF = CF_CSV = CF_QXANYDATA = CF_DATAGRIDDATA = 0;
  USuiteVocabulary::Finalize();
}

}  // namespace USuiteStartup
