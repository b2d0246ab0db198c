// memcpy and memset of the CRT-free DLL, over every length from 0 to 300
// and every alignment of source and destination from 0 to 7: each byte
// copied or set must be right, and not one byte around the destination nor
// of the source may change.  Prints "file:line: Test failed: ..." for the
// first failures of each function, then "N passed, N failed"; exits 0 or 1.
typedef __SIZE_TYPE__ size_t;

extern "C" {
void* memcpy(void* destination, const void* source, size_t count);
void* memset(void* destination, int value, size_t count);
void* __stdcall GetStdHandle(unsigned long which);
int __stdcall WriteFile(void* file, const void* bytes, unsigned long count, unsigned long* written,
                        void* overlapped);
}

namespace {

enum {
  kLongest = 300,
  kAlignments = 8,
  // Bytes watched on each side of the destination.
  kMargin = 32,
  kArea = kMargin + kAlignments + kLongest + kMargin,
  kReportedPerFunction = 8,
};

// volatile: every call goes to the function itself, never to a copy the
// compiler wrote in its place.
void* (*volatile copy_bytes)(void*, const void*, size_t) = &memcpy;
void* (*volatile set_bytes)(void*, int, size_t) = &memset;

// 8-byte aligned, so that offset k is aligned to exactly k mod 8.
alignas(8) unsigned char source[kArea];
alignas(8) unsigned char destination[kArea];
alignas(8) unsigned char source_before[kArea];

unsigned passed, failed;

void Write(const char* text) {
  unsigned long length = 0;
  while (text[length] != 0) ++length;
  unsigned long written = 0;
  WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text, length, &written, nullptr);
}

// Decimal, for lengths, offsets and the closing counts.
void Write_Decimal(unsigned value) {
  char digits[12];
  char* at = digits + sizeof digits;
  *--at = 0;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Write(at);
}

void Write_Hex_Byte(unsigned char value) {
  const char digits[] = "0123456789abcdef";
  const char text[] = {'0', 'x', digits[value >> 4], digits[value & 15], 0};
  Write(text);
}

// One failed check of one call: where, and the first byte that is wrong.
struct Failure {
  int line;
  const char* function;
  unsigned length, source_offset, destination_offset;
  const char* what;
  unsigned index;  // into the destination's area, or the source's
  unsigned char actual, expected;
};

void Report(const Failure& failure, unsigned* reported) {
  ++failed;
  if (++*reported > kReportedPerFunction) return;
  Write(__FILE__ ":");
  Write_Decimal(static_cast<unsigned>(failure.line));
  Write(": Test failed: ");
  Write(failure.function);
  Write(" of ");
  Write_Decimal(failure.length);
  Write(" bytes, ");
  if (failure.function[3] == 'c') {  // memcpy
    Write("source +");
    Write_Decimal(failure.source_offset);
    Write(", ");
  }
  Write("destination +");
  Write_Decimal(failure.destination_offset);
  Write(": ");
  Write(failure.what);
  Write(" at area byte ");
  Write_Decimal(failure.index);
  Write(" is ");
  Write_Hex_Byte(failure.actual);
  Write(", not ");
  Write_Hex_Byte(failure.expected);
  Write("\n");
}

// Different for every call and byte, so that a byte taken from a wrong
// place, or left over from an earlier call, shows.
unsigned char Pattern(unsigned call, unsigned index) {
  return static_cast<unsigned char>((call * 131u + index * 7u + 1u) ^ (index >> 8));
}

unsigned char Canary(unsigned call, unsigned index) {
  return static_cast<unsigned char>(~Pattern(call, index) ^ 0x5a);
}

// The destination area against what each byte must hold: the expected
// bytes at [start, start + length), the canary everywhere else.
bool Destination_Holds(Failure* failure, unsigned call, unsigned start,
                       unsigned char (*expected)(unsigned call, unsigned index)) {
  for (unsigned i = 0; i < kArea; ++i) {
    const bool inside = i >= start && i < start + failure->length;
    const unsigned char want = inside ? expected(call, i) : Canary(call, i);
    if (destination[i] != want) {
      failure->what = inside ? "a byte of the destination" : "a byte around the destination";
      failure->index = i;
      failure->actual = destination[i];
      failure->expected = want;
      return false;
    }
  }
  return true;
}

// From a destination index to the source index it is copied from (mod 2^32).
unsigned copy_shift;

// What the destination must hold after memcpy: the source's byte.
// Both functions return their destination; failure says what came back
// instead, as an offset into the destination's area.
bool Returns_Destination(Failure* failure, void* result, unsigned to) {
  if (result == destination + to) return true;
  failure->what = "the result is not the destination; first byte";
  failure->index = to;
  failure->actual = static_cast<unsigned char>(static_cast<unsigned char*>(result) - destination);
  failure->expected = static_cast<unsigned char>(to);
  return false;
}

unsigned char Copied(unsigned /*call*/, unsigned index) { return source[index + copy_shift]; }

void Check_Copy(unsigned length, unsigned source_offset, unsigned destination_offset, unsigned call,
                unsigned* reported) {
  for (unsigned i = 0; i < kArea; ++i) {
    source[i] = source_before[i] = Pattern(call, i);
    destination[i] = Canary(call, i);
  }
  const unsigned from = kMargin + source_offset;
  const unsigned to = kMargin + destination_offset;
  void* const result = copy_bytes(destination + to, source + from, length);

  Failure failure = {__LINE__, "memcpy", length, source_offset, destination_offset, "", 0, 0, 0};
  if (!Returns_Destination(&failure, result, to)) {
    Report(failure, reported);
    return;
  }
  copy_shift = from - to;
  failure.line = __LINE__;
  if (!Destination_Holds(&failure, call, to, &Copied)) {
    Report(failure, reported);
    return;
  }
  for (unsigned i = 0; i < kArea; ++i) {
    if (source[i] != source_before[i]) {
      failure = {__LINE__,
                 "memcpy",
                 length,
                 source_offset,
                 destination_offset,
                 "a byte of the source",
                 i,
                 source[i],
                 source_before[i]};
      Report(failure, reported);
      return;
    }
  }
  ++passed;
}

unsigned char fill_value;

unsigned char Filled(unsigned /*call*/, unsigned /*index*/) { return fill_value; }

// memset takes its value as an int and stores its low byte only: the high
// bits of value must not reach memory.
void Check_Set(unsigned length, unsigned offset, int value, unsigned call, unsigned* reported) {
  for (unsigned i = 0; i < kArea; ++i) destination[i] = Canary(call, i);
  const unsigned to = kMargin + offset;
  void* const result = set_bytes(destination + to, value, length);
  fill_value = static_cast<unsigned char>(value);

  Failure failure = {__LINE__, "memset", length, 0, offset, "", 0, 0, 0};
  if (!Returns_Destination(&failure, result, to)) {
    Report(failure, reported);
    return;
  }
  failure.line = __LINE__;
  if (!Destination_Holds(&failure, call, to, &Filled)) {
    Report(failure, reported);
    return;
  }
  ++passed;
}

}  // namespace

extern "C" int __stdcall start() {
  unsigned call = 0;
  unsigned copy_reported = 0;
  for (unsigned length = 0; length <= kLongest; ++length)
    for (unsigned from = 0; from < kAlignments; ++from)
      for (unsigned to = 0; to < kAlignments; ++to)
        Check_Copy(length, from, to, ++call, &copy_reported);

  unsigned set_reported = 0;
  const int values[] = {0x00, 0xa5, 0xff, 0x1c3, -1};
  for (const int value : values)
    for (unsigned length = 0; length <= kLongest; ++length)
      for (unsigned to = 0; to < kAlignments; ++to)
        Check_Set(length, to, value, ++call, &set_reported);

  Write_Decimal(passed);
  Write(" passed, ");
  Write_Decimal(failed);
  Write(" failed\n");
  return failed == 0 ? 0 : 1;
}
