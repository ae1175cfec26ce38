// Any bytes into the Variant decoder and the call-batch reader: no crash, no
// read past the input, and whatever decodes re-encodes to the same value.

#include <cstdint>
#include <cstdlib>

#include "engine/net/rpc_batch_reader.h"
#include "engine/net/rpc_link_receive_table.h"
#include "engine/net/variant_codec.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  Variant value;
  if (VariantCodec::decode(input, value) == CodecError::OK) {
    std::vector<uint8_t> again;
    VariantCodec::encode(value, again);
    Variant back;
    if (VariantCodec::decode(again, back) != CodecError::OK || back != value) std::abort();
  }
  RpcLinkReceiveTable link;
  RpcBatchReader reader(input, &link);
  RpcCall call;
  size_t length = 0;
  while (reader.next(call)) {
    for (uint32_t id : {call.path, call.method})
      if (reader.known(id)) length += reader.text(id).size();
  }
  if (length == SIZE_MAX) std::abort();
  return 0;
}
