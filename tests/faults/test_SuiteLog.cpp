// The suite-message log of the fault-injection build: each message the pipe client queues
// and each it has handed to the pipe, one line each, in order.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "hostlink/UNamepipes.h"
#include "platform/win/FileStream.h"

namespace {

// Reads the log afresh on each call and returns, in file order, what follows kind and one blank on
// the matching lines. A log that does not exist yet gives an empty list, so the test can poll with
// it.
std::vector<AnsiString> Lines(const AnsiString& file, const char* kind) {
  std::vector<AnsiString> lines;
  const AnsiString text = FileExists(file) ? LoadFileBytes(file) : AnsiString();
  size_t start = 0;
  // Text counts as a line once its CR LF is there, so a line still being written is left out.
  for (size_t end; (end = text.find("\r\n", start)) != AnsiString::npos; start = end + 2)
    if (text.compare(start, strlen(kind) + 1, AnsiString(kind) + " ") == 0)
      lines.push_back(text.substr(start + strlen(kind) + 1, end - start - strlen(kind) - 1));
  return lines;
}

TEST(SuiteLog, EachMessageIsLoggedWhenQueuedAndWhenSentInItsOrder) {
  const AnsiString log =
      GetTempPath() + "glas-suite-" + IntToStr(static_cast<int>(GetCurrentProcessId())) + ".log";
  // A log left by an earlier process with the same id would add its lines to the counts.
  DeleteFile(log);
  // Set before the client is created, and cleared again at the end for whatever runs later in this
  // process.
  SetEnvironmentVariableW(L"GLAS_SUITE_LOG", ToWidePath(log).c_str());
  const AnsiString name = "GlasSuiteLog" + IntToStr(static_cast<int>(GetCurrentProcessId()));
  // In message mode one ReadFile takes one message, so received counts messages; the longest has
  // 3000 bytes and fits the buffer.
  HANDLE server =
      CreateNamedPipeW(ToWidePath("\\\\.\\pipe\\" + name).c_str(), PIPE_ACCESS_DUPLEX,
                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 65536, 65536, 5000, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::vector<AnsiString> messages = {"eins", "zwei zwei", AnsiString(3000, 'x'), "eins"};
  std::atomic<int> received{0};
  std::thread peer([&] {
    // The client may connect before this call; Windows then reports failure with
    // ERROR_PIPE_CONNECTED, though the connection stands.
    if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    char buffer[65536];
    DWORD n = 0;
    while (received < static_cast<int>(messages.size()) &&
           ReadFile(server, buffer, sizeof(buffer), &n, nullptr))
      ++received;
  });
  {
    TPipeClient client(nullptr);
    client.SetPipeName(name);
    ASSERT_TRUE(client.Connect()) << client.ConnectError();
    for (const AnsiString& m : messages) ASSERT_TRUE(client.Write(m.data(), static_cast<Cardinal>(m.size())));
    // Keeps this thread's window messages moving while the peer reads.
    for (int i = 0; i < 2000 && received < static_cast<int>(messages.size()); ++i) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    // The peer can hold the last message before its "sent" line is in the file.
    for (int i = 0; i < 200 && Lines(log, "sent").size() < messages.size(); ++i) Sleep(5);
    client.Disconnect();
  }
  // The thread uses the server handle, so it must end before the handle is closed.
  peer.join();
  CloseHandle(server);
  SetEnvironmentVariableW(L"GLAS_SUITE_LOG", nullptr);

  const std::vector<AnsiString> queued = Lines(log, "queued"), sent = Lines(log, "sent");
  ASSERT_EQ(queued.size(), messages.size()) << LoadFileBytes(log);
  // Sent as queued, each with its size; the same bytes give the same line, others another.
  EXPECT_EQ(sent, queued);
  for (size_t i = 0; i < messages.size(); ++i)
    EXPECT_EQ(queued[i].substr(0, queued[i].find(' ')), IntToStr(static_cast<int>(messages[i].size())));
  EXPECT_EQ(queued[3], queued[0]);
  EXPECT_NE(queued[1], queued[0]);
  EXPECT_NE(queued[2], queued[1]);
  DeleteFile(log);
}

}  // namespace
