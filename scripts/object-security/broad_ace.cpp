// Allow ACEs for groups that take in other users of the machine.
#include <string>

const wchar_t* kEveryone = L"D:(A;;GA;;;WD)";  // finds: broad-ace
const wchar_t* kAnonymous = L"D:P(A;;GA;;;SY)(A;;GR;;;AN)";  // finds: broad-ace
const wchar_t* kAuthenticated = L"D:(A;OICI;FA;;;au)";  // finds: broad-ace
const char* kUsers = "O:SYD:(A;;0x1200a9;;;BU)";  // finds: broad-ace
const wchar_t* kInteractive = L"D:(A;;GRGW;;;IU)";  // finds: broad-ace
const wchar_t* kEveryoneBySid = L"D:(A;;GA;;;S-1-1-0)";  // finds: broad-ace
const wchar_t* kUsersBySid = L"D:(A;;GA;;;S-1-5-32-545)";  // finds: broad-ace
const wchar_t* kObjectAce = L"D:(OA;;CR;ab721a53-1e2f-11d0-9819-00aa0040529b;;WD)";  // finds: broad-ace
const wchar_t* kSplit = L"D:P(A;;GA;;;SY)"  // finds: broad-ace
                        L"(A;;GA;;;WD)";

// The user and SYSTEM only, a deny for everyone, the user's SID put in at run time.
const wchar_t* kUserOnly = L"D:P(A;;GA;;;SY)(A;;GA;;;OW)";
const wchar_t* kDenied = L"D:(D;;GA;;;WD)(A;;GA;;;SY)";
std::wstring ForUser(const std::wstring& sid) { return L"D:P(A;;GA;;;SY)(A;;GA;;;" + sid + L")"; }
const wchar_t* kWordsOnly = L"WD AU BU";
