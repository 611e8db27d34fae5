/*
 * Appends integers, floats and strings to a byte vector, lowest byte first, and reads the numbers
 * back from a position that moves along. Writer and readers shift bytes explicitly, so the layout
 * does not depend on the machine's byte order. The readers stop at the end of the buffer, and
 * bytes that are missing there count as zero.
 */
#include "tarnwick/block/code_stream.h"

#include <cmath>
#include <cstring>

namespace tarnwick::block {

void TCodeStream::EmitInt32(std::int32_t v) {
  // Shifting the unsigned form keeps the two's complement pattern: -2 gives FE FF FF FF.
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void TCodeStream::EmitInt64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void TCodeStream::EmitFloat(double v) {
  // Built by hand so the format does not depend on the compiler's long double.
  std::uint64_t mantissa = 0;
  std::uint16_t se = 0;
  if (std::signbit(v)) se = 0x8000;
  const double a = std::fabs(v);
  if (std::isinf(a)) {
    se |= 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (std::isnan(a)) {
    se |= 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (a != 0) {
    int e = 0;
    const double f = std::frexp(a, &e);  // a = f * 2^e, 0.5 <= f < 1
    // The 80-bit format stores its leading 1 explicitly, so the fraction is scaled to fill all 64
    // bits. For 1.0, f is 0.5 and e is 1: the mantissa is 2^63 and the exponent field 16383.
    mantissa = static_cast<std::uint64_t>(std::ldexp(f, 64));
    se |= static_cast<std::uint16_t>(e - 1 + 16383);
  }
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(mantissa >> (8 * i)));
  bytes_.push_back(static_cast<std::uint8_t>(se));
  bytes_.push_back(static_cast<std::uint8_t>(se >> 8));
}

void TCodeStream::EmitString(const std::string& s) {
  // The length counts bytes, not characters.
  EmitInt32(static_cast<std::int32_t>(s.size()));
  bytes_.insert(bytes_.end(), s.begin(), s.end());
}

void TCodeStream::PatchInt32(std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  // Writes by index, so all four bytes must already be in the stream.
  for (int i = 0; i < 4; ++i) bytes_[at + static_cast<std::size_t>(i)] =
      static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t ReadInt32(const std::vector<std::uint8_t>& b, std::size_t& pos) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4 && pos < b.size(); ++i, ++pos) u |= std::uint32_t(b[pos]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

std::int64_t ReadInt64(const std::vector<std::uint8_t>& b, std::size_t& pos) {
  std::uint64_t u = 0;
  for (int i = 0; i < 8 && pos < b.size(); ++i, ++pos) u |= std::uint64_t(b[pos]) << (8 * i);
  return static_cast<std::int64_t>(u);
}

double ReadFloat(const std::vector<std::uint8_t>& b, std::size_t& pos) {
  const auto mantissa = static_cast<std::uint64_t>(ReadInt64(b, pos));
  std::uint16_t se = 0;
  for (int i = 0; i < 2 && pos < b.size(); ++i, ++pos) se |= std::uint16_t(b[pos] << (8 * i));
  const int e = se & 0x7FFF;
  double r;
  // The shift drops the explicit leading bit: infinity leaves zero, a NaN does not.
  if (e == 0x7FFF)
    r = (mantissa << 1) ? NAN : INFINITY;
  else if (e == 0 && mantissa == 0)
    r = 0;
  else
    r = std::ldexp(static_cast<double>(mantissa), e - 16383 - 63);
  // The sign is applied last, so negative zero survives too.
  return (se & 0x8000) ? -r : r;
}

}  // namespace tarnwick::block
