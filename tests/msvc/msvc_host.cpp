// A host built as an MSVC-built one would be: compiled by clang for the
// MSVC target against include/nfcinit.h, no C runtime, linked with
// nfcinit.lib (and the stand-in's import library for the fake's controls).
// The loader binds every call; there is no LoadLibrary or GetProcAddress.
// Prints Wine-style failures and "N passed, N failed"; exits 0 or 1.
#include "../fake/fake_antenna.h"
#include "nfcinit.h"

extern "C" {
void* __stdcall GetStdHandle(unsigned long which);
int __stdcall WriteFile(void* file, const void* bytes, unsigned long count, unsigned long* written,
                        void* overlapped);
}

namespace {

int passed, failed;

void Write(const char* text) {
  unsigned long length = 0;
  while (text[length]) ++length;
  unsigned long written = 0;
  WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text, length, &written, nullptr);
}

// Negating in unsigned arithmetic keeps the lowest int from overflowing: -2147483648 becomes the
// magnitude 2147483648. Its ten digits, the sign and the terminating zero fill digits exactly, so
// the buffer can't be made smaller.
void Write_Number(int value) {
  char digits[12];
  int at = 11;
  digits[at] = 0;
  const bool negative = value < 0;
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative) digits[--at] = '-';
  Write(digits + at);
}

// Takes the line as an argument so that a failure in Check points at the row of kRows that caused
// it, not at the shared check.
void ok_at(int line, bool condition, const char* what) {
  if (condition) {
    ++passed;
    return;
  }
  ++failed;
  Write(__FILE__ ":");
  Write_Number(line);
  Write(": Test failed: ");
  Write(what);
  Write("\n");
}

bool Same(const unsigned char* a, const unsigned char* b, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The DEP_REQ row that claims 209 bytes passes this 3-byte array too. It expects -1 and nothing
// sent, so the refusal has to come before the data is read.
unsigned char data[] = {0xaa, 0xbb, 0xcc};
unsigned char out[256];

struct Row {
  int line;
  int (*call)();
  unsigned char sent[12];  // the frame; length 0: no send at all
  unsigned sent_length;
  int send_result;
  // Byte 0 doubles as the reply's length, from which Check works out how much the fake hands back;
  // 0 there means no reply at all.
  unsigned char reply[5];
  int result;
};

// One row per call; kept one-per-line to read as a table.
// clang-format off
const Row kRows[] = {
    {__LINE__, [] { return Find_Target(7, 0x01, 0x12, 0x80, 0xa7, 0x55, 0x3c, 0x25, 0xf6, 2, data); },
     {0x0b, 0x21, 0x02, 0x01, 0x12, 0x17, 0x55, 0x5c, 0x06, 0xaa, 0xbb}, 11, 11,
     {0x03, 0x00, 0x80}, 128},
    {__LINE__, [] { return DEP_REQ(7, 0, 0x11, 0x22, 3, data); },
     {0x08, 0x21, 0x03, 0x11, 0x22, 0xaa, 0xbb, 0xcc}, 8, 8, {0x03, 0x00, 0x00}, 0},
    {__LINE__, [] { return DEP_REQ(7, 0, 0x11, 0x22, 209, data); }, {}, 0, 0, {}, -1},
    {__LINE__, [] { return RLS_REQ(7, 0x01, 0x02); }, {0x05, 0x21, 0x08, 0x01, 0x02}, 5, 4,
     {0x03, 0x00, 0x00}, -1},
    {__LINE__, [] { return DSL_REQ(7); }, {0x03, 0x21, 0x07}, 3, 3, {0x03, 0x00, 0xff}, 255},
    {__LINE__, [] { return WUP_REQ(7); }, {0x03, 0x21, 0x09}, 3, 3, {0x02, 0x00}, -1},
    {__LINE__, [] { return Target(7, out); }, {0x03, 0x20, 0x00}, 3, 3,
     {0x05, 0x7e, 0x00, 0xaa, 0xbb}, 0},
    {__LINE__, [] { return Target(7, nullptr); }, {}, 0, 0, {}, -1},
};
// clang-format on

void Check(const Row& row) {
  Fake_Script script{};
  script.send_result = row.send_result;
  // A first byte of 0 gives no reply, 1 or 2 gives two bytes, and anything larger gives that many:
  // {0x02, 0x00} becomes a 2-byte reply, {0x05, ...} a 5-byte one. A first byte above 5 would make
  // the loop below read past row.reply.
  script.reply_length = row.reply[0] == 0 ? 0 : row.reply[0] < 3 ? 2 : row.reply[0];
  script.recv_result = script.reply_length;
  for (int i = 0; i < script.reply_length; ++i) script.reply[i] = row.reply[i];
  Fake_Reset(&script);
  for (unsigned char& byte : out) byte = 0xee;

  // The row's call runs here and nowhere else, after the fake is reset and before its records are
  // read, so those records belong to this row alone.
  ok_at(row.line, row.call() == row.result, "wrong result");
  const Fake_Call* send = Fake_Send_Call(0);
  if (row.sent_length == 0) {
    ok_at(row.line, Fake_Send_Count() == 0, "Ant_Send called for a refused call");
    return;
  }
  ok_at(row.line, send && send->handle == 7 && send->wait == 500, "Ant_Send handle or wait");
  ok_at(row.line,
        send && send->length == row.sent_length && Same(send->bytes, row.sent, row.sent_length),
        "wrong frame sent");
  // The RLS_REQ row sends 4 of its 5 bytes, so whole is false and no Ant_Recv may follow.
  const bool whole = row.send_result == static_cast<int>(row.sent_length);
  ok_at(row.line, Fake_Recv_Count() == (whole ? 1 : 0), "Ant_Recv called after a partial send");
  const Fake_Call* recv = Fake_Recv_Call(0);
  ok_at(row.line, !whole || (recv && recv->handle == 7 && recv->length == 255 && recv->wait == 500),
        "Ant_Recv handle, maximum or wait");
  // Row 6 is the Target call that fills out, recognized by its function pointer. A row inserted
  // above it moves the index, and this check would then run for the wrong call.
  if (row.call == kRows[6].call)
    ok_at(row.line, Same(out, row.reply, 5) && out[5] == 0xee, "Target's out is not the reply");
}

}  // namespace

extern "C" int __stdcall start() {
  for (const Row& row : kRows) Check(row);
  Write_Number(passed);
  Write(" passed, ");
  Write_Number(failed);
  Write(" failed\n");
  return failed == 0 ? 0 : 1;
}
