// A whole pipe message (header, identity, parameters) as the connection hands it on: it is
// delivered or dropped, never raises, and the texts that receivers read are texts.
#include "fuzz/FuzzTarget.h"
#include "hostlink/UPipeMessage.h"

GLAS_FUZZ_TARGET(pipe_message) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<Integer>(size));
  TReceivedPipeMessage message;
  if (!ReadReceivedPipeMessage(&stream, message)) return 0;
  if (!message.HasParams) return 0;
  FUZZ_CHECK(message.Params.Params.size() == PIPE_PARAM_COUNT);
  // What the suite connection reads of every message: the sender stamp and the suite text.
  for (int index : {3, 16, 19, 20}) {
    try {
      VarToStr(message.Params.Params[index]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Params[%d] raised: %s\n", index, e.what());
      FUZZ_CHECK(false);
    }
  }
  // A decoded message goes out again as it came in.
  if (!message.DecodingFailed) {
    stream.SetPosition(PIPE_HEADER_SIZE);
    TInternalMessage body = ReadInternalMessage(&stream);
    TMemoryStream out;
    WriteInternalMessage(body, &out);
    out.SetPosition(0);
    TInternalMessage back = ReadInternalMessage(&out);
    FUZZ_CHECK(back.Id == body.Id && back.Text1 == body.Text1 && back.Params.size() == body.Params.size());
  }
  return 0;
}
