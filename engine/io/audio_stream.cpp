/*
 * Decodes sound files into the interleaved 16-bit samples of an AudioStream. load_file reads the
 * whole file into memory and goes by its first four bytes, not its extension: "OggS" is handed to
 * stb_vorbis, anything else to load_wav_memory, whose error text it logs. Both return null on
 * failure.
 */
#include "engine/io/audio_stream.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {
// Little-endian, assembled byte by byte, so alignment and the host's byte order don't matter.
// Neither reader checks bounds: the caller must have 4 or 2 bytes left.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

std::shared_ptr<AudioStream> AudioStream::load_wav_memory(const uint8_t* d, size_t n, std::string* error) {
  auto fail = [&](const char* why) -> std::shared_ptr<AudioStream> {
    if (error) *error = why;
    return nullptr;
  };
  if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return fail("not a WAV file");
  int channels = 0, rate = 0, bits = 0, format = 0;
  const uint8_t* pcm = nullptr;
  size_t pcm_size = 0;
  size_t pos = 12;
  // Walks the chunks: a 4-byte tag, a 4-byte size, then the body. Unknown tags are stepped over,
  // and "fmt " and "data" may come in either order because samples are converted after the loop.
  while (pos + 8 <= n) {
    uint32_t size = rd32(d + pos + 4);
    const uint8_t* body = d + pos + 8;
    size_t avail = n - pos - 8;
    if (size > avail) size = uint32_t(avail);  // truncated files keep what they hold
    if (std::memcmp(d + pos, "fmt ", 4) == 0 && size >= 16) {
      format = rd16(body);
      channels = rd16(body + 2);
      rate = int(rd32(body + 4));
      bits = rd16(body + 14);
    } else if (std::memcmp(d + pos, "data", 4) == 0) {
      pcm = body;
      pcm_size = size;
    }
    // Bodies of odd length are padded by one byte: a 5-byte chunk advances 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  if (format != 1) return fail("only PCM WAV files are read");
  if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000) return fail("unsupported channel count or rate");
  if (!pcm) return fail("no data chunk");
  std::vector<int16_t> samples;
  if (bits == 16) {
    samples.resize(pcm_size / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(rd16(pcm + i * 2));
  } else if (bits == 8) {
    samples.resize(pcm_size);
    // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    for (size_t i = 0; i < pcm_size; ++i) samples[i] = int16_t((int(pcm[i]) - 128) << 8);
  } else {
    return fail("only 8- and 16-bit WAV files are read");
  }
  // Drops a trailing partial frame, so 7 stereo samples become 6.
  samples.resize(samples.size() - samples.size() % size_t(channels));
  return std::make_shared<AudioStream>(rate, channels, std::move(samples));
}

std::shared_ptr<AudioStream> AudioStream::load_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    print_error("cannot open sound \"{}\"", file);
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::shared_ptr<AudioStream> s;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    int frames = stb_vorbis_decode_memory(bytes.data(), int(bytes.size()), &channels, &rate, &out);
    if (frames < 0 || !out) {
      print_error("cannot decode sound \"{}\"", file);
      return nullptr;
    }
    // frames counts samples per channel, hence the product. The buffer is malloc'ed by stb_vorbis,
    // so it is copied and then released with free.
    std::vector<int16_t> samples(out, out + size_t(frames) * size_t(channels));
    free(out);
    s = std::make_shared<AudioStream>(rate, channels, std::move(samples));
  } else {
    std::string err;
    s = load_wav_memory(bytes.data(), bytes.size(), &err);
    if (!s) {
      print_error("cannot read sound \"{}\": {}", file, err);
      return nullptr;
    }
  }
  return s;
}

}  // namespace engine
