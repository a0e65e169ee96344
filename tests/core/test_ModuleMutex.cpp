/*
 * Two child processes are started one after the other with the names of two events, one to report
 * ready and one to be told to quit, and while both run the mutex must be findable by name. Once
 * both have ended, the same lookup must fail. The second test makes the mutex inside this process
 * between Initialize and Finalize and examines the handle itself: its inheritance flag, its owner
 * and its access list.
 */
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "core/URBTreeDictionarys.h"
#include "platform/win/Files.h"
#include "platform/win/Process.h"

namespace {

std::wstring MutexName() { return ToWidePath(ModuleMutexName); }

// Manual reset and not signalled at first: a single SetEvent on the quit event lets every waiter
// through and stays set for one that arrives late.
HANDLE NewEvent(const AnsiString& name) {
  return CreateEventW(nullptr, TRUE, FALSE, ToWidePath(name).c_str());
}

TEST(ModuleMutex, TwoProcessesBothMakeItRunOnAndTheNameGoesWithThem) {
  // The process id keeps the event names of two test runs at the same time apart.
  const AnsiString tag = IntToStr(static_cast<int>(GetCurrentProcessId()));
  const AnsiString quitName = "GlasMutexQuit" + tag;
  HANDLE quit = NewEvent(quitName);
  ASSERT_NE(quit, nullptr);
  TChildProcess children[2];
  HANDLE ready[2] = {};
  for (int i = 0; i < 2; ++i) {
    const AnsiString readyName = "GlasMutexReady" + tag + "_" + IntToStr(i);
    ready[i] = NewEvent(readyName);
    ASSERT_NE(ready[i], nullptr);
    ASSERT_TRUE(children[i].Start(GLAS_MUTEX_CHILD_EXE, {readyName, quitName})) << children[i].LastError();
    // The first child holds the mutex when the second makes it: the second opens it.
    ASSERT_EQ(WaitForSingleObject(ready[i], 60000), WAIT_OBJECT_0) << "child " << i << " never got going";
  }
  for (auto& child : children) EXPECT_TRUE(child.Running());
  HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, MutexName().c_str());
  EXPECT_NE(seen, nullptr) << "the name tells other programs that the module runs";
  // A handle left open here would keep the name alive, and the lookup after the children's end
  // would still succeed.
  if (seen) CloseHandle(seen);

  SetEvent(quit);
  for (auto& child : children) {
    ASSERT_TRUE(child.WaitFor(60000));
    EXPECT_EQ(child.ExitCode(), 0u) << "2: the child got no handle of the mutex";
  }
  // Cleared so that the code checked below comes from this lookup. Not found is the proof; a
  // refused access would also give null although the name still exists.
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, MutexName().c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  for (HANDLE h : ready) CloseHandle(h);
  CloseHandle(quit);
}

TEST(ModuleMutex, HandleIsNotInheritedNorOwnedAndKeepsADacl) {
  URBTreeDictionarys::Initialize();
  HANDLE h = static_cast<HANDLE>(ModuleMutexHandle());
  ASSERT_NE(h, nullptr);
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(h, &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  // Not owned: another thread takes it at once.
  DWORD waited = WAIT_FAILED;
  // A wait on this thread would prove nothing, since a mutex lets its owner in again.
  std::unique_ptr<void, decltype(&CloseHandle)> thread(CreateThread(
                                                           nullptr, 0,
                                                           [](void* p) -> DWORD {
                                                             HANDLE m = static_cast<HANDLE>(p);
                                                             // With a time of 0 an owned mutex answers
                                                             // WAIT_TIMEOUT at once; the result travels back as
                                                             // the thread's exit code.
                                                             const DWORD r = WaitForSingleObject(m, 0);
                                                             if (r == WAIT_OBJECT_0) ReleaseMutex(m);
                                                             return r;
                                                           },
                                                           h, 0, nullptr),
                                                       CloseHandle);
  ASSERT_NE(thread.get(), nullptr);
  WaitForSingleObject(thread.get(), INFINITE);
  GetExitCodeThread(thread.get(), &waited);
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0));
  // A null DACL would let anybody take and change it.
  PACL dacl = nullptr;
  // dacl points into the block returned in sd, so sd is freed only after the last entry has been
  // looked at.
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(
      GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
      static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr);
  // Nor any group that takes in the machine's other users: Everyone, anonymous, the
  // authenticated and the interactive users, the Users group.
  for (const wchar_t* group : {L"S-1-1-0", L"S-1-5-7", L"S-1-5-11", L"S-1-5-4", L"S-1-5-32-545"}) {
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(group, &sid));
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACE_HEADER* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      if (ace->AceType == ACCESS_ALLOWED_ACE_TYPE)
        EXPECT_FALSE(EqualSid(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, sid)) << group;
    }
    LocalFree(sid);
  }
  LocalFree(sd);
  URBTreeDictionarys::Finalize();
  EXPECT_EQ(ModuleMutexHandle(), nullptr);
}

}  // namespace
