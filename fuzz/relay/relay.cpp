// Several raw clients on the real relay (pipesrv.exe) at once, sending messages of any
// length: the relay passes every message whole and in order to every other client that
// reads, and drops only a client that broke a bound, with a line in its log: one that sent
// more than 16 MB in a message, or one that reads nothing while more than its queue's bound
// (1 MB here) waits for it. A client that closes in the middle of a message leaves, and
// nothing of that message goes on unless it had gone whole. Afterwards the relay serves on.
//
// The input: a byte for the number of clients (2 to 5), a byte per client for its part (one
// in four reads nothing), then steps, each led by a byte whose low three bits pick the sender
// and whose high five bits what it sends.
#include <deque>
#include <memory>
#include <mutex>
#include <regex>

#include "fuzz/FuzzTarget.h"
#include "fuzz/windriver/FuzzBehaviour.h"
#include "fuzz/windriver/PipeFuzzFixture.h"

namespace {

using namespace pipefuzz;

constexpr size_t kMaxQueue = 1u << 20;

// One client: its pipe, and a thread that reads what the relay passes on.
class TPeer {
 public:
  TPeer(const std::wstring& path, bool reads) : pipe_(path), reads_(reads) {
    if (reads_) reader_ = std::thread([this] { ReadOn(); });
  }
  ~TPeer() { StopReading(); }
  TPeer(const TPeer&) = delete;
  TPeer& operator=(const TPeer&) = delete;

  RawClient& Pipe() { return pipe_; }
  bool Reads() const { return reads_; }
  size_t Count() {
    std::lock_guard<std::mutex> lock(lock_);
    return got_.size();
  }
  std::vector<std::string> Got() {
    std::lock_guard<std::mutex> lock(lock_);
    return got_;
  }
  // Before this thread closes the pipe or reads on it itself.
  void StopReading() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  int id = 0;             // the relay's number of this client
  bool gone = false;      // closed by this side
  bool overSent = false;  // sent more than 16 MB in a message
  bool dropped = false;   // found dropped by the relay (reading nothing)
  size_t bytesFor = 0;    // carried to this client by the others

 private:
  void ReadOn() {
    while (!stop_) {
      std::string m;
      if (pipe_.Read(m, 20)) {
        std::lock_guard<std::mutex> lock(lock_);
        got_.push_back(std::move(m));
      } else if (!pipe_.Open()) {
        return;
      }
    }
  }

  RawClient pipe_;
  bool reads_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex lock_;
  std::vector<std::string> got_;
};

class TFixture {
 public:
  TFixture() : relay_("Relay", "--idle 30 --max-queue " + std::to_string(kMaxQueue)) {}

  void Run(TFuzzInput& in) {
    FUZZ_CHECK(relay_.Alive());
    const size_t logStart = relay_.Log().size();
    const size_t count = 2 + in.Byte() % 4;
    std::vector<std::unique_ptr<TPeer>> peers;
    for (size_t i = 0; i < count; ++i) {
      peers.push_back(std::make_unique<TPeer>(relay_.Path(), in.Byte() % 4 != 3));
      peers.back()->id = NewClientId();
    }
    // What each client must get: the messages of the others that the relay carried.
    std::vector<std::vector<std::string>> expected(count);
    size_t steps = 0;
    while (!in.Empty() && steps++ < 24) {
      const uint8_t lead = in.Byte();
      const size_t from = (lead & 7) % count;
      const uint8_t what = lead >> 3;
      TPeer& sender = *peers[from];
      if (sender.gone || sender.overSent || sender.dropped) continue;
      // One that reads nothing and was offered more than its bound may be dropped any time:
      // what it would send then might or might not go on.
      if (!sender.Reads() && sender.bytesFor > kMaxQueue) continue;
      const std::string pattern = in.Text().substr(0, 64);
      std::vector<std::string> messages;
      bool closing = false;
      if (what < 20) {
        size_t size = in.Byte();
        size |= size_t{in.Byte() & 0x0Fu} << 8;
        messages.push_back(Filled(pattern, size));
      } else if (what < 24) {
        messages.push_back(Filled(pattern, size_t{65536} * (what - 19) + 1));
      } else if (what < 26) {
        // More than the relay passes on: the sender is dropped, nothing of it goes on.
        sender.StopReading();
        sender.Pipe().Write(Filled(pattern, MaxPipeMessageBytes + 1));
        FUZZ_CHECK(sender.Pipe().WaitClosedByRelay(10000));
        sender.overSent = true;
        FuzzBehaviour(FuzzBehaviourOf(2, what, 0));
        continue;
      } else if (what < 28) {
        messages.push_back(Filled(pattern, size_t{4096} << (2 * (what - 26) + in.Byte() % 4)));
        closing = true;
      } else if (what < 30) {
        // More than a client's bound in a row: a client that reads nothing is dropped.
        for (int i = 0; i < 8; ++i) messages.push_back(Filled(pattern + char('0' + i), kMaxQueue / 4));
      } else {
        messages.push_back(pattern);
      }
      for (const std::string& m : messages) {
        bool carried;
        if (closing) {
          sender.StopReading();
          carried = sender.Pipe().WriteAndClose(m);
          sender.gone = true;
        } else {
          carried = sender.Pipe().Write(m);
          if (!carried) {
            // Only one that reads nothing may have been dropped meanwhile, for its queue.
            FUZZ_CHECK(!sender.Reads() && relay_.Log().find("client " + std::to_string(sender.id) +
                                                            " dropped: more than") != std::string::npos);
            sender.dropped = true;
          }
        }
        FuzzBehaviour(FuzzBehaviourOf(2, what, carried));
        if (!carried) break;
        for (size_t k = 0; k < count; ++k) {
          if (k == from || peers[k]->gone || peers[k]->overSent) continue;
          expected[k].push_back(m);
          peers[k]->bytesFor += m.size();
        }
        // The next message goes once every client that reads has this one: a reader never
        // has more than one message waiting at the relay.
        FUZZ_CHECK(PumpUntil(
            [&] {
              for (size_t k = 0; k < count; ++k) {
                TPeer& p = *peers[k];
                if (k != from && p.Reads() && !p.gone && !p.overSent && p.Count() < expected[k].size())
                  return false;
              }
              return true;
            },
            10000));
      }
    }
    for (auto& p : peers) p->StopReading();

    // The relay's log: a line for each client that broke a bound, and none for the others.
    for (auto& p : peers)
      if (!p->gone) p->Pipe().Close();
    const std::string log = WaitLogged(logStart, peers);
    for (size_t k = 0; k < count; ++k) {
      TPeer& p = *peers[k];
      const std::string prefix = "client " + std::to_string(p.id) + " dropped: ";
      const size_t dropped = log.find(prefix);
      if (p.overSent) {
        // One that reads nothing may have been dropped for its queue before.
        FUZZ_CHECK(log.find(prefix + "a message of more than") != std::string::npos ||
                   (!p.Reads() && log.find(prefix + "more than") != std::string::npos));
      } else if (p.Reads()) {
        // Until it left, if it did.
        FUZZ_CHECK(dropped == std::string::npos);
        if (p.Got() != expected[k]) {
          std::fprintf(stderr, "client %d (gone %d): got", p.id, p.gone);
          for (const std::string& m : p.Got()) std::fprintf(stderr, " %u", static_cast<unsigned>(m.size()));
          std::fprintf(stderr, "; expected");
          for (const std::string& m : expected[k])
            std::fprintf(stderr, " %u", static_cast<unsigned>(m.size()));
          std::fprintf(stderr, "\n%s\n", log.c_str());
        }
        FUZZ_CHECK(p.Got() == expected[k]);
      } else {
        // Nothing read: dropped once its bound is passed (what the pipe's buffer and one
        // write under way hold comes on top), and only for that.
        if (dropped != std::string::npos) FUZZ_CHECK(log.find(prefix + "more than") == dropped);
        if (!p.gone && p.bytesFor > 2 * kMaxQueue) FUZZ_CHECK(dropped != std::string::npos);
        FuzzBehaviour(FuzzBehaviourOf(2, 64, dropped != std::string::npos));
      }
    }

    // It serves on.
    FUZZ_CHECK(relay_.Alive());
    RawClient a(relay_.Path()), b(relay_.Path());
    NewClientId();
    NewClientId();
    FUZZ_CHECK(a.Write("after"));
    std::string got;
    FUZZ_CHECK(b.Read(got, 10000) && got == "after");
  }

 private:
  // The relay's number of the client that connected next, from its log.
  int NewClientId() {
    static const std::regex connected("client ([0-9]+) connected \\(");
    FUZZ_CHECK(PumpUntil(
        [&] {
          const std::string lines = relay_.LogSince(logOffset_);
          for (std::sregex_iterator i(lines.begin(), lines.end(), connected), end; i != end; ++i)
            connected_.push_back(std::stoi((*i)[1].str()));
          return !connected_.empty();
        },
        10000));
    const int id = connected_.front();
    connected_.pop_front();
    return id;
  }

  // The log once every client of the input has left it.
  std::string WaitLogged(size_t from, const std::vector<std::unique_ptr<TPeer>>& peers) {
    std::string log;
    FUZZ_CHECK(PumpUntil(
        [&] {
          log = relay_.Log().substr(from);
          for (const auto& p : peers)
            if (log.find("client " + std::to_string(p->id) + " disconnected") == std::string::npos)
              return false;
          return true;
        },
        10000));
    return log;
  }

  RelayProcess relay_;
  size_t logOffset_ = 0;
  std::deque<int> connected_;
};

}  // namespace

GLAS_FUZZ_TARGET(relay) {
  TFixture* fixture = &SharedFixture<TFixture>();
  TFuzzInput in(data, size);
  fixture->Run(in);
  return 0;
}
