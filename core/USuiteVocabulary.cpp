/*
 * Defines the fixed word lists the suite's programs share and keeps the process-wide records that
 * go with them. The lists are constant C strings, and several are read side by side, where the
 * index alone joins an entry to its partner. Initialize fills the document names, the field order
 * and the captions, and takes a copy of the decimal separator; Finalize empties the strings, the
 * field list and the cipher state again. InitCipherState stands apart from that cycle: it turns a
 * caller's key into a shuffled byte table and writes only to the state it is given.
 */
#include "core/USuiteVocabulary.h"

#include "platform/rtl/SysUtils.h"

// The extern declarations in the included header give this table and the other public ones
// external linkage; a const at namespace scope is otherwise private to its unit. The order is tied
// to the kind numbers, which start at 1: kind 7 is index 6, "AUFTRAGSBESTÄTIGUNG". A list with too
// few texts would still compile and leave null pointers at the end.
const std::array<const char*, DocumentKindCount> DocumentKindTexts = {
    "RECHNUNG",    "ANGEBOT",      "BESTELLUNG",          "BRIEF",
    "GUTSCHRIFT",  "LIEFERSCHEIN", "AUFTRAGSBESTÄTIGUNG", "FREIER TYP1",
    "FREIER TYP2", "FREIER TYP3",  "FREIER TYP4",         "FREIER TYP5",
    "MULTI"};

namespace {

std::array<AnsiString, DocumentKindCount> documentKindNames;

// Overwrites through a volatile pointer, so the wipe is not left out as a dead store.
void Wipe(uint8_t* Bytes, size_t Count) {
  volatile uint8_t* p = Bytes;
  for (size_t i = 0; i < Count; ++i) p[i] = 0;
}

}  // namespace

AnsiString DocumentKindName(int Kind) {
  // The check must come before the cast: for kind 0 the index -1 would become the largest size_t
  // value.
  if (Kind < 1 || Kind > DocumentKindCount) return AnsiString();
  return documentKindNames[static_cast<size_t>(Kind - 1)];
}

void GetInfoFieldNames(TInfoFields& Names) {
  for (int i = 0; i < InfoFieldCount; ++i) Names[static_cast<size_t>(i)] = "INFO" + IntToStr(i + 1);
}

std::vector<TUserFieldOrder> UserFieldsOrder;
std::array<AnsiString, FreeFieldCount> FreeFieldCaptions;
const std::array<const char*, FreeFieldCount> FreeFieldWorkerNames = {"Worker1", "Worker2", "Worker3",
                                                                      "Worker4", "Worker5"};
std::vector<AnsiString> LongTextMacros;

const std::array<const char*, 2> SearchWords = {"AND", "OR"};
const std::array<const char*, 7> Umlauts = {"Ä", "ä", "Ö", "ö", "Ü", "ü", "ß"};
// The index joins each escape to its letter in Umlauts: index 2 pairs Ö with \'d6. The hex digits
// are the letters' Windows-1252 codes.
const std::array<const char*, 7> UmlautRtfEscapes = {"\\'c4", "\\'e4", "\\'d6", "\\'f6",
                                                     "\\'dc", "\\'fc", "\\'df"};
const std::array<const char*, 6> DunningLevels = {"--",     "Stufe1",       "Stufe2",
                                                  "Stufe3", "3.wiederholt", "Nicht Mahnen"};
const std::array<const char*, 4> TaxKinds = {"Volle Steuer", "Halbe Steuer", "Keine Steuer",
                                             "Variable Eingabe"};
const std::array<const char*, 3> MoneyMovements = {"Geld-Bewegung", "Einnahme", "Ausgabe"};
const std::array<const char*, 5> CommissionKinds = {
    "Inaktiv.", "Nur Provision auf bestimmte Artikel möglich.", "Provision in % auf Umsatz.",
    "Provision in % auf Gewinn.", "Feste Provision in aktueller Währung."};
// The index is the commission kind minus 2: kind 4, the fixed commission, takes entry 2, "Fester
// Wert:". Kinds 0 and 1 have no entry, so they must be ruled out before subtracting.
const std::array<const char*, 3> CommissionInputCaptions = {"In %:", "In %:", "Fester Wert:"};
const std::array<const char*, 3> LetterKinds = {"Notiz", "Eingang", "Brief"};
// The "-" at index 3 holds a place; without it "Bezahlt" and the states after it would each move
// down by one.
const std::array<const char*, 8> DocumentStates = {"Unfertig", "Abgeschlossen", "Unbezahlt", "-",
                                                   "Bezahlt",  "Duplikat",      "Storniert", "Stornovermerk"};
const std::array<const char*, 12> PaymentKinds = {
    "-",          "Überweisung",     "Bankeinzug",           "Bar",       "keine Zahlung",   "storniert",
    "Gutschrift", "Vorkasse/Einzug", "Vorkasse/Überweisung", "Nachnahme", "Bar/Kreditkarte", "Standardtext"};
// Removing or inserting an entry here alone would shift the later texts onto the wrong payment
// kinds. Index 9, for example, joins "Nachnahme" to "Betrag wird per Nachnahme erhoben."
const std::array<const char*, 12> PaymentTexts = {"Normales Zahlungsziel",
                                                  "Betrag Bitte überweisen.",
                                                  "Betrag wird per Lastschrift eingezogen.",
                                                  "Betrag bar bezahlt.",
                                                  "",
                                                  "",
                                                  "",
                                                  "Vorkasse/Betrag wird per Lastschrift eingezogen.",
                                                  "Vorkasse/Betrag Bitte überweisen.",
                                                  "Betrag wird per Nachnahme erhoben.",
                                                  "Betrag bar per Kreditkarte bezahlt.",
                                                  "Zahlbar sofort nach Erhalt."};
const std::array<const char*, 2> LetterFolders = {"ORDER_LETTERS\\", "ORDER_LETTERS_LAST\\"};
const std::array<const char*, 2> LinkFilePrefixes = {"linkfile://", "tempfile://"};
// Both web forms are needed because "http:" is no prefix of "https:"; the two part at the fifth
// character.
const std::array<const char*, 6> LinkPrefixes = {"file://", "mailto:", "@", "www.", "http:", "https:"};
const std::array<const char*, 2> PathMarkers = {"[SERVER]", "[INTERN]"};

// Each spelling has its own row, with and without the hyphen. For Germany, Austria and Italy the
// two-letter codes stand before the one-letter ones. That order matters to a search that takes the
// first matching prefix, since "D" also begins "DE-".
const std::array<TCountryPrefix, 18> CountryPrefixes = {{{"DE", "DEUTSCHLAND"},
                                                         {"DE-", "DEUTSCHLAND"},
                                                         {"D", "DEUTSCHLAND"},
                                                         {"D-", "DEUTSCHLAND"},
                                                         {"AT", "ÖSTERREICH"},
                                                         {"AT-", "ÖSTERREICH"},
                                                         {"A-", "ÖSTERREICH"},
                                                         {"A", "ÖSTERREICH"},
                                                         {"CH", "SCHWEIZ"},
                                                         {"CH-", "SCHWEIZ"},
                                                         {"IT-", "ITALIEN"},
                                                         {"IT", "ITALIEN"},
                                                         {"I-", "ITALIEN"},
                                                         {"I", "ITALIEN"},
                                                         {"LU", "LUXEMBURG"},
                                                         {"LU-", "LUXEMBURG"},
                                                         {"LI", "LIECHTENSTEIN"},
                                                         {"LI-", "LIECHTENSTEIN"}}};

const std::array<const char*, 6> AddressLayouts = {"Firma [Enter] Anrede1 Anrede2 [Enter] Vorname Nachname",
                                                   "Firma [Enter] Vorname Nachname",
                                                   "Firma [Enter] Anrede1 [Enter] Vorname Nachname",
                                                   "Anrede1 Anrede2 [Enter] Vorname Nachname [Enter] Firma",
                                                   "Anrede1 [Enter] Vorname Nachname",
                                                   "Firma"};
const std::array<const char*, 10> InfoCaptionNames = {"1Caption", "2Caption", "3Caption", "4Caption",
                                                      "5Caption", "6Caption", "7Caption", "8Caption",
                                                      "9Caption", "10Caption"};
// Entry i belongs with entry i of InfoCaptionNames. Both sizes are written as 10 and do not follow
// InfoFieldCount, so a change in the number of fields has to be made here too.
const std::array<const char*, 10> InfoValueNames = {"Wert1", "Wert2", "Wert3", "Wert4", "Wert5",
                                                    "Wert6", "Wert7", "Wert8", "Wert9", "Wert10"};
const char* const MemoFieldName = "MEMO";
const std::array<const char*, 2> AddressGridCaptions = {"nach PLZ-Ort einfügen", "Alle entfernen"};

const std::array<TUserAccessLevel, 5> AddressAccessLevels = {{
    {"Stufe1", "Adressen nur ansehen"},
    {"Stufe2", "Adressen ansehen und neu anlegen"},
    {"Stufe3", "Adressen anlegen und ändern"},
    {"Stufe4", "Adressen anlegen, ändern und löschen"},
    {"Stufe5", "Voller Zugriff auf Adressen, auch Export"},
}};
// The level names are the same as in AddressAccessLevels, so "Stufe3" identifies a right only
// together with its table.
const std::array<TUserAccessLevel, 5> OrderAccessLevels = {{
    {"Stufe1", "Aufträge und Artikel nur ansehen"},
    {"Stufe2", "Aufträge anlegen, Artikel ansehen"},
    {"Stufe3", "Aufträge anlegen und ändern, Artikel ansehen"},
    {"Stufe4", "Aufträge und Artikel anlegen und ändern"},
    {"Stufe5", "Voller Zugriff auf Aufträge und Artikel, auch Löschen"},
}};

const std::array<TTextBlockID, 3> TextBlockKinds = {{
    {"Aufträge", "{6B1E5C20-3F4A-4D8B-9A71-0C2E8F4B5A11}"},
    {"Nachrichten", "{6B1E5C21-3F4A-4D8B-9A71-0C2E8F4B5A11}"},
    {"Auftrag: Artikel-Langtexte", "{6B1E5C22-3F4A-4D8B-9A71-0C2E8F4B5A11}"},
}};

const std::array<const char*, 7> JsonValueKindNames = {"jvNone",    "jvNull",   "jvString", "jvNumber",
                                                       "jvBoolean", "jvObject", "jvArray"};
// Ordered so that a bool converted to an integer is the index: false gives 0, true gives 1.
const std::array<const char*, 2> JsonBooleanWords = {"false", "true"};
char JsonStartDecimalSeparator = '\0';

std::array<TDefKonto, 17> DefaultAccounts;
std::array<TDefKonto, 4> DefaultMoneyAccounts;
std::array<TKontoStack, 25> AccountStackSmall;
std::array<TKontoStack, 50> AccountStackMedium;
std::array<TKontoStack, 100> AccountStackLarge;

TCipherState SuiteCipherState;

void InitCipherState(const uint8_t* Key, int KeyLength, TCipherState& State) {
  // Thrown before State is touched, so a rejected key leaves the old state whole. It also keeps
  // the remainder by KeyLength below from dividing by zero.
  if (Key == nullptr || KeyLength <= 0) throw EArgumentException("Der Schlüssel ist leer.");
  // Must be 64 bits wide: the product below can reach about 1.04e14, far beyond 32 bits.
  uint64_t running = CipherSeed;
  for (int i = 0; i < 256; ++i) {
    // Writes the identity table 0 to 255, so the shuffle does not depend on what State held
    // before.
    State.Permutation[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // A short key repeats: with 3 bytes, i = 4 reads Key[1]. Of a key longer than 256 bytes only
    // the first 256 count. The seed's low byte is 0x5B, so a first key byte of 0x41 gives 0x1A.
    const uint8_t mixed = Key[i % KeyLength] ^ static_cast<uint8_t>(running & 0xFF);
    State.MixedKey[static_cast<size_t>(i)] = mixed;
    // The mixed byte feeds back into the running value, so the order of the key bytes matters and
    // a repeated key need not repeat its mixed bytes. Adding the increment after the remainder
    // keeps the value between 1 and 2147483647.
    running = ((running + mixed) * CipherMultiplier) % CipherModulus + CipherIncrement;
  }
  State.I = 0;
  State.J = 0;
  State.Extra = static_cast<uint8_t>((running >> 8) & 0xFF);
  // Plain RC4 starts this index at 0; here it starts at the low byte of the final running value,
  // while Extra keeps the next byte up.
  uint8_t j = static_cast<uint8_t>(running & 0xFF);
  for (size_t i = 0; i < 256; ++i) {
    // The cast wraps the sum at 256: 250 + 4 + 10 = 264 becomes 8, so j is a valid index.
    j = static_cast<uint8_t>(j + State.Permutation[i] + State.MixedKey[i]);
    // Swapping only moves entries, so each value from 0 to 255 stays in the table exactly once.
    std::swap(State.Permutation[i], State.Permutation[j]);
  }
  // Has to follow the shuffle, which still reads these bytes.
  Wipe(State.MixedKey.data(), State.MixedKey.size());
}

namespace USuiteVocabulary {

// Can be run again: the lists are cleared before they are filled and the other records are
// overwritten.
void Initialize() {
  for (size_t i = 0; i < DocumentKindTexts.size(); ++i) documentKindNames[i] = DocumentKindTexts[i];
  TInfoFields names;
  GetInfoFieldNames(names);
  UserFieldsOrder.clear();
  for (int i = 0; i < InfoFieldCount; ++i) {
    TUserFieldOrder field;
    field.Name = names[static_cast<size_t>(i)];
    field.Visible = i < 5;
    // These two fills replace the struct's own defaults of false and 0, so an entry built without
    // them would differ from the ten made here.
    field.Flags.fill(true);
    field.Values.fill(-1);
    UserFieldsOrder.push_back(field);
  }
  // Overwrites whatever captions are present, so captions from the settings must be copied in
  // after this has run.
  for (int i = 0; i < FreeFieldCount; ++i)
    FreeFieldCaptions[static_cast<size_t>(i)] = "Freifeld" + IntToStr(i + 1);
  LongTextMacros.clear();
  // A snapshot: a later change of DecimalSeparator does not reach it, and Finalize leaves it as it
  // is.
  JsonStartDecimalSeparator = DecimalSeparator;
  SuiteCipherState = TCipherState();
}

void Finalize() {
  for (AnsiString& name : documentKindNames) name.clear();
  UserFieldsOrder.clear();
  for (AnsiString& caption : FreeFieldCaptions) caption.clear();
  LongTextMacros.clear();
  SuiteCipherState = TCipherState();
}

}  // namespace USuiteVocabulary
