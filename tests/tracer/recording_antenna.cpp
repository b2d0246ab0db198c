/*
 * Stands in for an antenna library: sends and receives return scripted results, and the first 4096
 * calls are logged in an array that threads fill without a lock. The script is plain data, so set
 * it before calls start. Read the log once they have returned, since a slot is counted before it
 * is filled.
 */
#include <windows.h>

#include <algorithm>

#include "recording_antenna.h"

namespace {

constexpr long kRoom = 4096;
constexpr unsigned int kReplyRoom = 300;

Recorded_Call g_calls[kRoom];
volatile LONG g_count = 0;
volatile LONG g_inside = 0;
volatile LONG g_most_inside = 0;

int g_send_result = -2;
int g_recv_result = -1;
unsigned char g_reply[kReplyRoom];
unsigned int g_reply_size = 0;
unsigned int g_pause_ms = 0;

void Record(bool send, int handle, unsigned int size, unsigned char* buffer, int wait) {
  const LONG inside = InterlockedIncrement(&g_inside);
  // If another thread changes the maximum first, the exchange stores nothing and the loop rereads,
  // ending once the maximum is at least inside.
  for (LONG most = g_most_inside; inside > most; most = g_most_inside)
    InterlockedCompareExchange(&g_most_inside, inside, most);
  const LONG index = InterlockedIncrement(&g_count) - 1;
  if (index < kRoom)
    g_calls[index] = Recorded_Call{send, handle, size, buffer, wait, GetCurrentThreadId()};
  // Sleeping before the decrement keeps this call counted as inside, so overlapping calls show in
  // the maximum.
  if (g_pause_ms > 0) Sleep(g_pause_ms);
  InterlockedDecrement(&g_inside);
}

}  // namespace

extern "C" {

int __stdcall Recording_Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  Record(true, handle, length, buffer, wait);
  return g_send_result == -2 ? static_cast<int>(length) : g_send_result;
}

int __stdcall Recording_Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer,
                                 int wait) {
  Record(false, handle, maximum, buffer, wait);
  if (buffer != nullptr) std::copy_n(g_reply, g_reply_size, buffer);
  return g_recv_result;
}

void Recording_Script(int send_result, int recv_result, const unsigned char* reply,
                      unsigned int reply_size, unsigned int pause_ms) {
  g_send_result = send_result;
  g_recv_result = recv_result;
  g_reply_size = std::min(reply_size, kReplyRoom);
  std::copy_n(reply, g_reply_size, g_reply);
  g_pause_ms = pause_ms;
}

long Recording_Calls(Recorded_Call* calls, long room) {
  const long recorded = g_count;
  // g_count keeps growing past the array: after 5000 calls this gives 4096.
  const long count = std::min(recorded, kRoom);
  std::copy_n(g_calls, std::min(count, room), calls);
  return count;
}

long Recording_Most_Inside() { return g_most_inside; }
}
