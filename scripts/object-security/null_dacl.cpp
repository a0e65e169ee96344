// A descriptor whose DACL is present but null grants everyone everything.
#include <windows.h>
#include <sddl.h>

void NullDaclThroughTheDescriptor(SECURITY_DESCRIPTOR& sd) {
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);  // finds: null-dacl
  SetSecurityDescriptorDacl(&sd, TRUE, NULL, FALSE);  // finds: null-dacl
  SetSecurityDescriptorDacl(&sd,  // finds: null-dacl
                            TRUE, 0, FALSE);
}

void NullDaclThroughSddl(PSECURITY_DESCRIPTOR* sd) {
  ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:NO_ACCESS_CONTROL", SDDL_REVISION_1, sd, nullptr);  // finds: null-dacl
}

// Not a null DACL: no DACL present (the default applies), or a real one.
void Fine(SECURITY_DESCRIPTOR& sd, PACL dacl) {
  SetSecurityDescriptorDacl(&sd, FALSE, nullptr, FALSE);
  SetSecurityDescriptorDacl(&sd, TRUE, dacl, FALSE);
  // SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE); in a comment is no code
}
