// The no-op antenna of the DLL benchmark, as a DLL of its own so that every
// transfer is a real call across DLLs: Ant_Send takes the whole frame, and
// Ant_Recv writes a bare header with status 0 that states the length the
// host set (3 for the requests, 3 + n for Target's n data bytes; the rest
// of the reply is what the area already holds).
namespace {

unsigned char reply_length = 3;

}  // namespace

extern "C" {

int __stdcall Noop_Ant_Send(int /*handle*/, unsigned int length, unsigned char* /*buffer*/,
                            int /*wait*/) {
  return static_cast<int>(length);
}

int __stdcall Noop_Ant_Recv(int /*handle*/, unsigned int /*maximum*/, unsigned char* buffer,
                            int /*wait*/) {
  buffer[0] = reply_length;
  buffer[1] = 0;
  buffer[2] = 0;
  return reply_length;
}

void Bench_Set_Reply_Length(unsigned char length) { reply_length = length; }

}  // extern "C"
