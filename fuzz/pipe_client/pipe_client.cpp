// Messages of any length and content from a raw client, through the real relay, into the
// suite connection's pipe client and its window: whole messages, empty ones, one byte,
// pipe-message headers with broken bodies, the read buffers' edges, 16 MB and one byte
// more, and a client that closes in the middle of a message. Nothing crashes; the window
// answers within 1 s throughout; the client gets exactly the messages the relay carried, in
// order; a body that does not decode is counted and handed on only as a failure; a good
// message arrives with its text; the last good message of the input arrives.
//
// The input is a list of messages, each led by a byte that picks its kind: below 0xF0 one of
// six small kinds, 0xF0-0xF5 one of 64 KB to 384 KB (one byte more or less), 0xF6-0xFB a
// message of 4 KB to 4 MB whose writer closes before it has gone, 0xFE 16 MB, 0xFF 16 MB and
// one byte (one of these two in an input, and 16 MB in at most one input of sixteen).
#include "fuzz/FuzzTarget.h"
#include "fuzz/windriver/FuzzBehaviour.h"
#include "fuzz/windriver/PipeFuzzFixture.h"
#include "hostlink/UClientPipeConnect.h"

namespace {

using namespace pipefuzz;

enum TKind : uint32_t {
  kEmpty,
  kOneByte,
  kRaw,
  kGood,
  kBroken,
  kHeaderAndBytes,
  kLarge,
  kClosing,
  kHuge,
  kOver
};

struct TPlanned {
  TKind kind;
  std::string bytes;
  AnsiString text;  // of a good message
};

// What the connection made of one message the pipe client got.
enum TOutcome : uint32_t { kDropped, kDecoded, kFailure };

struct TReceived {
  std::string bytes;
  TOutcome outcome = kDropped;
  AnsiString text;
};

std::string Encoded(Integer kind, const AnsiString& text, Integer route) {
  TMemoryStream stream;
  WriteClientMessage(&stream, kind, text, route, 0, "fuzz<>user");
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

class TFixture {
 public:
  TFixture() : relay_("Client", "--idle 30") {
    connection_ = new TPipeClientConnect(
        nullptr,
        [this](const TPipeMessageHeader&, TClientBackData* params, Integer, const AnsiString&,
               const AnsiString& text19, TStream*) {
          if (received_.empty()) return;
          TReceived& last = received_.back();
          if (text19 == PIPE_DECODING_FAILURE) {
            last.outcome = kFailure;
          } else {
            last.outcome = kDecoded;
            if (params) last.text = VarToStr(params->Params[3]);
          }
        },
        TIdentity());
    TPipeClient* client = connection_->Client();
    client->Disconnect();
    client->SetPipeName(AnsiString(relay_.Name()));
    FUZZ_CHECK(connection_->TryConnect());
    // Every message the pipe client hands on, before the connection decodes it.
    auto decode = client->OnPipeMessage;
    client->OnPipeMessage = [this, decode](TObject* sender, Cardinal pipe, TStream* stream) {
      std::string bytes(static_cast<size_t>(stream->Size()), '\0');
      if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
      stream->SetPosition(0);
      received_.push_back(TReceived{std::move(bytes), kDropped, AnsiString()});
      decode(sender, pipe, stream);
    };
    // The connection is registered at the relay before anything is sent.
    FUZZ_CHECK(PumpUntil([&] { return relay_.Log().find("(1 connected)") != std::string::npos; }, 10000));
  }

  void Run(const std::vector<TPlanned>& plan, const AnsiString& last) {
    FUZZ_CHECK(relay_.Alive());
    FUZZ_CHECK(connection_->Client()->Connected());
    received_.clear();
    const Cardinal failuresBefore = connection_->DecodingFailures();
    std::vector<const TPlanned*> carried;
    const std::string lastBytes = Encoded(6070, last, 1);
    std::atomic<bool> sent{false};
    WindowProber prober(connection_->Client()->UtilWindow());
    // The writers work on a thread of their own; this one serves the window meanwhile, as the
    // module's main thread does.
    std::thread writer([&] {
      // A writer that has gone is gone at the relay before the next one comes: the relay
      // keeps the order of each client's messages, not of several clients'.
      const size_t leftBefore = Occurrences(relay_.Log(), " disconnected (");
      size_t gone = 0;
      auto next = [&] {
        ++gone;
        FUZZ_CHECK(
            PollUntil([&] { return Occurrences(relay_.Log(), " disconnected (") >= leftBefore + gone; }));
        return std::make_unique<RawClient>(relay_.Path());
      };
      auto client = std::make_unique<RawClient>(relay_.Path());
      for (const TPlanned& m : plan) {
        if (!client->Open()) client = next();
        if (m.kind == kClosing) {
          if (client->WriteAndClose(m.bytes) && !m.bytes.empty()) carried.push_back(&m);
        } else if (m.kind == kOver) {
          // The relay drops the writer and passes nothing of it on.
          client->Write(m.bytes);
          FUZZ_CHECK(client->WaitClosedByRelay(10000));
          client->Close();
        } else {
          FUZZ_CHECK(client->Write(m.bytes));
          if (!m.bytes.empty()) carried.push_back(&m);
        }
      }
      if (!client->Open()) client = next();
      FUZZ_CHECK(client->Write(lastBytes));
      sent = true;
    });
    const bool arrived =
        PumpUntil([&] { return sent && !received_.empty() && received_.back().bytes == lastBytes; }, 20000);
    writer.join();
    prober.Stop();
    FUZZ_CHECK(arrived);
    FUZZ_CHECK(prober.Failures() == 0);
    FUZZ_CHECK(received_.back().outcome == kDecoded && received_.back().text == last);
    received_.pop_back();

    // Exactly what the relay carried, whole and in order; an empty message has nothing to
    // hand on.
    FUZZ_CHECK(received_.size() == carried.size());
    Cardinal failures = 0;
    for (size_t i = 0; i < carried.size(); ++i) {
      const TPlanned& m = *carried[i];
      const TReceived& r = received_[i];
      FUZZ_CHECK(r.bytes == m.bytes);
      if (m.kind == kGood) FUZZ_CHECK(r.outcome == kDecoded && r.text == m.text);
      if (m.kind == kBroken) FUZZ_CHECK(r.outcome == kFailure);
      if (r.outcome == kFailure) ++failures;
      FuzzBehaviour(FuzzBehaviourOf(1, m.kind, r.outcome));
    }
    // Each failure is counted once, and nothing else is.
    FUZZ_CHECK(connection_->DecodingFailures() - failuresBefore == failures);
  }

 private:
  RelayProcess relay_;
  TPipeClientConnect* connection_ = nullptr;
  std::vector<TReceived> received_;
};

// mayBeHuge: whether a message of 16 MB may be among them.
std::vector<TPlanned> Plan(TFuzzInput& in, bool mayBeHuge) {
  std::vector<TPlanned> plan;
  bool huge = false;
  while (!in.Empty() && plan.size() < 16) {
    const uint8_t lead = in.Byte();
    TPlanned m{kRaw, std::string(), AnsiString()};
    if (lead >= 0xFE && !huge && (lead == 0xFF || mayBeHuge)) {
      huge = true;
      m.kind = lead == 0xFE ? kHuge : kOver;
      m.bytes = Filled(in.Text(), MaxPipeMessageBytes + (lead == 0xFF ? 1 : 0));
    } else if (lead >= 0xF6 && lead <= 0xFB) {
      m.kind = kClosing;
      m.bytes = Filled(in.Text(), size_t{4096} << (2 * (lead - 0xF6)));
    } else if (lead >= 0xF0 && lead <= 0xF5) {
      m.kind = kLarge;
      const std::string pattern = in.Text();
      const size_t size = size_t{65536} * (lead - 0xEF) - 1 + in.Byte() % 3;
      m.bytes = Filled(pattern, size);
    } else {
      switch (lead % 6) {
        case 0:
          m.kind = kEmpty;
          break;
        case 1:
          m.kind = kOneByte;
          m.bytes.assign(1, static_cast<char>(in.Byte()));
          break;
        case 2: {
          size_t size = in.Byte();
          size |= size_t{in.Byte() & 0x1Fu} << 8;
          m.bytes = Filled(in.Text(), size);
          break;
        }
        case 3:
        case 4: {
          const Integer kind = 6000 + in.Byte();
          const Integer route = in.Byte() % 4;
          m.text = in.Text().substr(0, 300);
          m.bytes = Encoded(kind, m.text, route);
          m.kind = lead % 6 == 3 ? kGood : kBroken;
          if (m.kind == kBroken) {
            // The header whole, the body short by at least one byte.
            const size_t body = m.bytes.size() - PIPE_HEADER_SIZE;
            m.bytes.resize(m.bytes.size() - 1 - in.Byte() % body);
          }
          break;
        }
        default: {
          m.kind = kHeaderAndBytes;
          const Integer kind = 6000 + in.Byte();
          const Integer route = in.Byte() % 4;
          const Integer body = in.Byte() % 3;
          TPipeMessageHeader header;
          InitPipeHeader(kind, route, 0, 0, body, header);
          TMemoryStream stream;
          WritePipeHeader(&stream, header);
          m.bytes.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
          m.bytes += in.Text();
          break;
        }
      }
    }
    plan.push_back(std::move(m));
  }
  return plan;
}

}  // namespace

GLAS_FUZZ_TARGET(pipe_client) {
  TFixture* fixture = &SharedFixture<TFixture>();
  // 16 MB through the relay and Wine's pipes takes seconds: at most one input in sixteen of
  // a run has such a message, and it is given 15 s. The one byte more is cheaper (the relay
  // refuses it after 4 KB) but is made whole first: it is given 5 s.
  static int sinceHuge = 16;
  TFuzzInput in(data, size);
  const std::vector<TPlanned> plan = Plan(in, sinceHuge >= 16);
  ++sinceHuge;
  for (const TPlanned& m : plan) {
    if (m.kind == kHuge) sinceHuge = 0;
    if (m.kind == kHuge || m.kind == kOver) FuzzAllowTime(m.kind == kHuge ? 15000 : 5000);
  }
  fixture->Run(plan, "last of " + IntToStr(static_cast<Integer>(plan.size())));
  return 0;
}
