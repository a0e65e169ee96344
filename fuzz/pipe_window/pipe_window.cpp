// Messages with any parameters posted to the pipe client's window from another thread of this
// process and from another process, while real messages come in through the relay and go
// out: the window acts only on the notices its worker booked. The client gets exactly the
// messages sent to it and a sent notice of exactly each message it wrote, no error and no
// disconnect; it stays connected, its window stays and answers within 1 s; a memory block
// of this process posted as a received message is not freed. The one message that may end the
// connection is the question whether the session may end: the client then disconnects for
// good, as it does when the system asks.
//
// The input is a list of steps, each led by a byte: its low two bits pick who acts (0 a thread
// of this process posts, 1 another process posts, 2 a message comes in through the relay, 3
// the client writes one), the rest which message is posted; then the parameters.
#include <algorithm>
#include <memory>

#include "fuzz/FuzzTarget.h"
#include "fuzz/windriver/FuzzBehaviour.h"
#include "fuzz/windriver/PipeFuzzFixture.h"

namespace {

using namespace pipefuzz;

struct TPost {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Memory blocks of this process that nobody booked: posted as received messages.
constexpr size_t kStrayBlocks = 4;
constexpr char kStrayPattern[] = "not the window's to free";

class TFixture {
 public:
  TFixture() : relay_("Window", "--idle 30") { Join(); }

  void Run(TFuzzInput& in) {
    FUZZ_CHECK(relay_.Alive());
    messages_.clear();
    sent_.clear();
    HGLOBAL stray[kStrayBlocks];
    for (HGLOBAL& block : stray) {
      block = GlobalAlloc(GMEM_MOVEABLE, sizeof kStrayPattern);
      FUZZ_CHECK(block != nullptr);
      std::memcpy(GlobalLock(block), kStrayPattern, sizeof kStrayPattern);
      GlobalUnlock(block);
    }
    TPipeClient& client = *client_;
    const HWND window = client.UtilWindow();
    std::vector<TPost> byThread, byProcess;
    std::vector<std::string> incoming, outgoing;
    while (!in.Empty() && byThread.size() + byProcess.size() + incoming.size() + outgoing.size() < 64) {
      const uint8_t lead = in.Byte();
      const uint8_t who = lead & 3;
      if (who >= 2) {
        const std::string text = in.Text().substr(0, 2000);
        (who == 2 ? incoming : outgoing)
            .push_back(text.empty() ? std::string(1, static_cast<char>(lead)) : text);
        continue;
      }
      TPost post{Message(lead >> 2, in), 0, 0};
      post.wParam = Parameter(in, stray);
      post.lParam = static_cast<LPARAM>(Parameter(in, stray));
      (who == 0 ? byThread : byProcess).push_back(post);
      FuzzBehaviour(FuzzBehaviourOf(3, post.msg, who));
    }

    std::thread poster([&] {
      for (const TPost& p : byThread) {
        PostMessageW(window, p.msg, p.wParam, p.lParam);
        Sleep(0);
      }
    });
    HANDLE stranger = byProcess.empty() ? nullptr : StartPoster(window, byProcess);
    // Real traffic meanwhile, so that booked notices are under way while the others arrive.
    for (size_t i = 0; i < std::max(incoming.size(), outgoing.size()); ++i) {
      if (i < incoming.size()) FUZZ_CHECK(peer_->Write(incoming[i]));
      if (i < outgoing.size() && client.Connected())
        FUZZ_CHECK(client.Write(outgoing[i].data(), static_cast<Cardinal>(outgoing[i].size())));
      PumpUntil([] { return false; }, 0);
    }
    poster.join();
    if (stranger) {
      FUZZ_CHECK(PumpUntil([&] { return WaitForSingleObject(stranger, 0) == WAIT_OBJECT_0; }, 10000));
      CloseHandle(stranger);
    }
    // The end of the session, asked by anyone, ends the client's connection for good (the
    // system never asks a message-only window, so it is always someone else).
    const bool ended = std::any_of(byThread.begin(), byThread.end(), AsksEnd) ||
                       std::any_of(byProcess.begin(), byProcess.end(), AsksEnd);
    // Every real message arrived, every write was reported, and the queue is empty: what was
    // posted has been handled.
    FUZZ_CHECK(PumpUntil(
        [&] {
          return (ended || (messages_.size() >= incoming.size() && sent_.size() >= outgoing.size())) &&
                 GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE) == 0;
        },
        10000));
    if (ended) {
      FUZZ_CHECK(client.ShuttingDown() && !client.Connected());
    } else {
      // What the peer got of the client's writes, in order.
      for (const std::string& m : outgoing) {
        std::string got;
        FUZZ_CHECK(peer_->Read(got, 10000));
        FUZZ_CHECK(got == m);
      }
      FUZZ_CHECK(messages_ == incoming);
      FUZZ_CHECK(sent_.size() == outgoing.size());
      for (size_t i = 0; i < outgoing.size(); ++i) FUZZ_CHECK(sent_[i] == outgoing[i].size());
      FUZZ_CHECK(errors_.empty());
      FUZZ_CHECK(disconnects_ == 0);
      FUZZ_CHECK(client.Connected());
    }
    FUZZ_CHECK(IsWindow(window));
    {
      WindowProber prober(window);
      PumpUntil([] { return false; }, 30);
      prober.Stop();
      FUZZ_CHECK(prober.Failures() == 0);
    }
    for (HGLOBAL block : stray) {
      const void* p = GlobalLock(block);
      FUZZ_CHECK(p != nullptr && std::memcmp(p, kStrayPattern, sizeof kStrayPattern) == 0);
      GlobalUnlock(block);
      GlobalFree(block);
    }
    if (ended) Join();
  }

 private:
  static bool AsksEnd(const TPost& p) { return p.msg == WM_QUERYENDSESSION; }

  // A new client and its peer at the relay.
  void Join() {
    const size_t before = Occurrences(relay_.Log(), " connected (");
    peer_.reset();
    client_ = std::make_unique<TPipeClient>(nullptr);
    client_->SetPipeName(AnsiString(relay_.Name()));
    client_->OnPipeMessage = [this](TObject*, Cardinal, TStream* s) {
      std::string bytes(static_cast<size_t>(s->Size()), '\0');
      if (!bytes.empty()) s->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
      messages_.push_back(bytes);
    };
    client_->OnPipeSent = [this](TObject*, Cardinal, Cardinal size) { sent_.push_back(size); };
    client_->OnPipeError = [this](TObject*, Cardinal, TPipeContext, Integer code) {
      errors_.push_back(code);
    };
    client_->OnPipeDisconnect = [this](TObject*, Cardinal) { ++disconnects_; };
    errors_.clear();
    disconnects_ = 0;
    FUZZ_CHECK(client_->Connect());
    peer_ = std::make_unique<RawClient>(relay_.Path());
    FUZZ_CHECK(PumpUntil([&] { return Occurrences(relay_.Log(), " connected (") >= before + 2; }, 10000));
  }

  // The pipe's notices first and often, then the system's messages that a window acts on
  // by default, then any number. Not posted: WM_QUIT and the timer messages, which act in
  // the message loop (it ends; it calls the address in lParam) before any window sees them.
  static UINT Message(uint8_t pick, TFuzzInput& in) {
    static const UINT kMessages[] = {WM_PIPE_ERROR, WM_PIPE_DISCONNECT, WM_PIPE_SENT,    WM_PIPE_MESSAGE,
                                     WM_PIPE_ERROR, WM_PIPE_SENT,       WM_PIPE_MESSAGE, WM_USER + 100,
                                     WM_USER + 102, WM_QUERYENDSESSION, WM_ENDSESSION,   WM_CLOSE,
                                     WM_DESTROY,    WM_NCDESTROY,       WM_SYSCOMMAND,   WM_ACTIVATEAPP};
    if (pick < sizeof kMessages / sizeof kMessages[0]) return kMessages[pick];
    UINT msg = in.Byte();
    msg |= static_cast<UINT>(in.Byte()) << 8;
    if (msg == WM_QUIT || msg == WM_TIMER || msg == 0x0118 /* WM_SYSTIMER */) msg = WM_NULL;
    return msg;
  }

  // A parameter: a small number, one of this process's stray blocks, the pipe's handle, or
  // any 64-bit number.
  WPARAM Parameter(TFuzzInput& in, const HGLOBAL* stray) {
    const uint8_t kind = in.Byte();
    switch (kind % 4) {
      case 0:
        return kind >> 2;
      case 1:
        return reinterpret_cast<WPARAM>(stray[(kind >> 2) % kStrayBlocks]);
      case 2:
        return reinterpret_cast<WPARAM>(client_->PipeHandle());
      default: {
        WPARAM value = 0;
        for (int i = 0; i < 8; ++i) value = value << 8 | in.Byte();
        return value;
      }
    }
  }

  static HANDLE StartPoster(HWND window, const std::vector<TPost>& posts) {
    char number[64];
    std::snprintf(number, sizeof number, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::wstring command = L"\"" + Wide(GLAS_PIPE_POSTER_PATH) + L"\" " + Wide(number);
    for (const TPost& p : posts) {
      std::snprintf(number, sizeof number, " %x:%llx:%llx", p.msg, static_cast<unsigned long long>(p.wParam),
                    static_cast<unsigned long long>(p.lParam));
      command += Wide(number);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Wine refuses a start now and then on a busy machine: a few tries.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &si, &pi) != 0;
      if (!started) {
        std::fprintf(stderr, "cannot start the poster (error %lu)\n", GetLastError());
        Sleep(100);
      }
    }
    FUZZ_CHECK(started);
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }

  RelayProcess relay_;
  std::unique_ptr<TPipeClient> client_;
  std::unique_ptr<RawClient> peer_;
  std::vector<std::string> messages_;
  std::vector<Cardinal> sent_;
  std::vector<Integer> errors_;
  int disconnects_ = 0;
};

}  // namespace

GLAS_FUZZ_TARGET(pipe_window) {
  TFixture* fixture = &SharedFixture<TFixture>();
  TFuzzInput in(data, size);
  fixture->Run(in);
  return 0;
}
