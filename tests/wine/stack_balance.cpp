// Each operation, called from an assembly thunk that measures the stack,
// must remove exactly its own arguments (standard call: 4 bytes each) on
// every path: a full exchange, a failed transfer, a refused call.  The
// byte arguments are pushed with junk in their upper 24 bits, as a caller
// may leave them; the frames must not change.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dll_binding.h"
#include "hex.h"
#include "wine_ok.h"

extern "C" int Call_Measuring_Stack(const void* function, const unsigned* arguments, int count,
                                    int* bytes_removed);

namespace {

enum Operation { kFindTarget, kDepReq, kRlsReq, kDslReq, kWupReq, kTarget };
const char* const kOperationNames[] = {"Find_Target", "DEP_REQ", "RLS_REQ",
                                       "DSL_REQ",     "WUP_REQ", "Target"};

unsigned char data[4] = {0xaa, 0xbb, 0xcc, 0xdd};
unsigned char out[256];

const unsigned kData = static_cast<unsigned>(reinterpret_cast<uintptr_t>(data));
const unsigned kOut = static_cast<unsigned>(reinterpret_cast<uintptr_t>(out));
const unsigned kNull = 0;
// A byte argument as a careless caller might push it.
constexpr unsigned B(unsigned byte) { return 0x5a5a5a00u | byte; }

struct Row {
  int line;
  Operation operation;
  std::vector<unsigned> arguments;  // as pushed, handle first
  int bytes_removed;
  int send_result;                  // what the fake's Ant_Send returns
  std::vector<unsigned char> sent;  // the frame; empty: no send at all
  int result;
};

// One row per call; kept one-per-line to read as a table.
// clang-format off
const Row kRows[] = {
    {__LINE__, kFindTarget,
     {7, B(0x01), B(0x12), B(0x80), B(0xa7), B(0x55), B(0x3c), B(0x25), B(0xf6), B(2), kData},
     44, 11, {0x0b, 0x21, 0x02, 0x01, 0x12, 0x17, 0x55, 0x5c, 0x06, 0xaa, 0xbb}, 0},
    {__LINE__, kFindTarget, {7, B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(0), B(205), kData},
     44, 0, {}, -1},
    {__LINE__, kDepReq, {7, B(0), B(0x11), B(0x22), B(3), kData},
     24, 8, {0x08, 0x21, 0x03, 0x11, 0x22, 0xaa, 0xbb, 0xcc}, 0},
    {__LINE__, kDepReq, {7, B(1), B(0x11), B(0x22), B(1), kData},
     24, -1, {0x06, 0x21, 0x04, 0x11, 0x22, 0xaa}, -1},
    {__LINE__, kDepReq, {7, B(0), B(1), B(2), B(1), kNull}, 24, 0, {}, -1},
    {__LINE__, kRlsReq, {7, B(0x01), B(0x02)}, 12, 5, {0x05, 0x21, 0x08, 0x01, 0x02}, 0},
    {__LINE__, kDslReq, {7}, 4, 3, {0x03, 0x21, 0x07}, 0},
    {__LINE__, kDslReq, {7}, 4, 2, {0x03, 0x21, 0x07}, -1},
    {__LINE__, kWupReq, {7}, 4, 3, {0x03, 0x21, 0x09}, 0},
    {__LINE__, kTarget, {7, kOut}, 8, 3, {0x03, 0x20, 0x00}, 0},
    {__LINE__, kTarget, {7, kNull}, 8, 0, {}, -1},
};
// clang-format on

void Check_Row(const Row& row, const void* function, const Fake_Api& fake, const char* way) {
  Fake_Script script{};
  script.send_result = row.send_result;
  script.recv_result = 3;
  script.reply_length = 3;
  const unsigned char reply[] = {0x03, 0x00, 0x00};
  std::memcpy(script.reply, reply, sizeof reply);
  fake.reset(&script);

  int removed = -1;
  const int result = Call_Measuring_Stack(function, row.arguments.data(),
                                          static_cast<int>(row.arguments.size()), &removed);
  const char* name = Published_Name(kOperationNames[row.operation]);
  ok_at(__FILE__, row.line, removed == row.bytes_removed, "%s %s removed %d bytes, not %d", name,
        way, removed, row.bytes_removed);
  ok_at(__FILE__, row.line, result == row.result, "%s %s returned %d, not %d", name, way, result,
        row.result);
  const Fake_Call* send = fake.send_call(0);
  if (row.sent.empty()) {
    ok_at(__FILE__, row.line, send == nullptr, "%s %s called Ant_Send", name, way);
    return;
  }
  if (!ok_at(__FILE__, row.line, send != nullptr, "%s %s never called Ant_Send", name, way)) return;
  ok_at(__FILE__, row.line, send->handle == 7, "%s %s passed handle %d", name, way, send->handle);
  ok_at(__FILE__, row.line,
        send->length == row.sent.size() &&
            std::memcmp(send->bytes, row.sent.data(), row.sent.size()) == 0,
        "%s %s sent %s, not %s", name, way, Hex_Bytes(send->bytes, send->length).c_str(),
        Hex_Bytes(row.sent.data(), row.sent.size()).c_str());
}

// The thunk itself must tell the conventions apart, or the rows prove nothing.
int __cdecl Takes_Two_Cdecl(int a, int b) { return a - b; }
int __stdcall Takes_Two_Stdcall(int a, int b) { return a - b; }

void Check_Thunk() {
  const unsigned arguments[] = {9, 4};
  int removed = -1;
  int result =
      Call_Measuring_Stack(reinterpret_cast<const void*>(&Takes_Two_Cdecl), arguments, 2, &removed);
  ok(removed == 0 && result == 5, "cdecl callee: removed %d, result %d", removed, result);
  result = Call_Measuring_Stack(reinterpret_cast<const void*>(&Takes_Two_Stdcall), arguments, 2,
                                &removed);
  ok(removed == 8 && result == 5, "stdcall callee: removed %d, result %d", removed, result);
}

const void* Address(const Operations& operations, Operation operation) {
  const void* const all[] = {
      reinterpret_cast<const void*>(operations.find_target),
      reinterpret_cast<const void*>(operations.dep_req),
      reinterpret_cast<const void*>(operations.rls_req),
      reinterpret_cast<const void*>(operations.dsl_req),
      reinterpret_cast<const void*>(operations.wup_req),
      reinterpret_cast<const void*>(operations.target),
  };
  return all[operation];
}

}  // namespace

int main() {
  Check_Thunk();
  Loaded nfcinit;
  if (!Load(&nfcinit, __FILE__, __LINE__)) return finish_checks();
  for (const Row& row : kRows) {
    Check_Row(row, Address(nfcinit.by_name, row.operation), nfcinit.fake, "by name");
    Check_Row(row, Address(nfcinit.by_ordinal, row.operation), nfcinit.fake, "by ordinal");
  }
  return finish_checks();
}
