#include "bridge_call.h"

#include "bridge_error.h"
#include "helper_launch.h"

namespace nfcinit_bridge {
namespace {

HMODULE own_module;
Helper helper;
Clock clock;
bool clock_ready;
// The host's waits for the helper's replies.
Spin_History reply_history;
// Set while a call owns the channel; as Library_Busy in nfcinit.dll.
bool busy;

bool Enter() { return !__atomic_exchange_n(&busy, true, __ATOMIC_ACQUIRE); }

int Leave(int result) {
  __atomic_store_n(&busy, false, __ATOMIC_RELEASE);
  return result;
}

void Put_Request(Request* request, const Call& call) {
  request->operation = call.operation;
  request->handle = call.handle;
  for (unsigned i = 0; i < sizeof call.arguments; ++i) request->arguments[i] = call.arguments[i];
  request->count = call.count;
  request->has_buffer = call.has_buffer ? 1 : 0;
  if (call.data_read != 0) __builtin_memcpy(request->data, call.data, call.data_read);
}

// After a fault in the middle of a call (reason says what happened): the
// helper goes, and the next call starts another.  Whatever nfcinit.dll and
// ANTINTERFACE.DLL kept between calls goes with it, which a host that
// retries must know: the new helper loads both afresh.
int Fail_Call(Text_Line reason) {
  reason.Add(
      "; the next call starts a new one, with nfcinit.dll and ANTINTERFACE.DLL loaded afresh: "
      "call Find_Target again");
  Stop_Helper(&helper, false);
  return NFCINIT_FAILED;
}

// A helper that ended between calls (killed, or a thread of the module's
// DLL crashed it): nothing of this call reached it.  The call fails rather
// than run in a new helper, since what nfcinit.dll and the module held
// between calls went with it; the -1 tells the host so.
int Fail_Ended_Before() {
  Text_Line reason = Begin_Error();
  reason.Add("nfcinit-bridge32.exe had ended before this call reached it, not asked to by ")
      .Add("nfcinit64.dll (exit code ")
      .Add_Number(Helper_Exit_Code(helper))
      .Add(")");
  return Fail_Call(reason);
}

int Exchange(const Call& call) {
  Channel& channel = *helper.channel;
  // A helper that sleeps on its event needs a wake-up for this call
  // anyway; one look at whether it is still there costs less.  (One that
  // ended while it spun is told after the wait.)
  if (Load(&channel.header.helper_sleeping) != 0 &&
      WaitForSingleObject(helper.process, 0) == WAIT_OBJECT_0)
    return Fail_Ended_Before();
  Put_Request(&channel.request, call);
  const unsigned number = ++helper.last_request;
  Publish(&channel.header.request_number, number, &channel.header.helper_sleeping,
          helper.request_event);
  const Wait_Result waited =
      Wait_For(clock, &reply_history, &channel.header.reply_number, number,
               &channel.header.host_sleeping, helper.reply_event, helper.process, kCallTimeoutMs);
  if (waited == Wait_Result::kPeerEnded && Load(&channel.reply.taken) != number)
    return Fail_Ended_Before();
  if (waited == Wait_Result::kPeerEnded) {
    // Not asked to end, it ended with whatever code its end gave: that of
    // a process that terminated it, a crash's exception code, or its own
    // for a request it could not run.
    Text_Line reason = Begin_Error();
    reason.Add("nfcinit-bridge32.exe ended during the call, not asked to by nfcinit64.dll")
        .Add(" (exit code ")
        .Add_Number(Helper_Exit_Code(helper))
        .Add(")");
    return Fail_Call(reason);
  }
  if (waited == Wait_Result::kTimedOut)
    return Fail_Call(Begin_Error()
                         .Add("nfcinit-bridge32.exe did not answer within ")
                         .Add_Number(kCallTimeoutMs / 1000)
                         .Add(" s, and was stopped"));
  const int result = channel.reply.result;
  if (result < NFCINIT_FAILED || result > 255)
    return Fail_Call(Begin_Error().Add(
        "nfcinit-bridge32.exe answered with a result no operation gives, and was stopped"));
  // Target copies the whole reply on status 0, as long as its length byte
  // says; out has room for 255 bytes, all a length byte can say.
  if (call.operation == kTarget && result == 0 && call.out != nullptr)
    __builtin_memcpy(call.out, channel.reply.out, channel.reply.out[0]);
  return result;
}

}  // namespace

void Set_Module(HMODULE module) { own_module = module; }

int Run_Call(const Call& call) {
  Clear_Error();
  if (!Enter()) {
    Begin_Error().Add(
        "another call was still running in nfcinit64.dll; calls must not overlap, as in "
        "nfcinit.dll");
    return NFCINIT_FAILED;
  }
  if (!clock_ready) {
    Set_Up_Clock(&clock);
    clock_ready = true;
  }
  if (helper.channel == nullptr && !Start_Helper(&helper, own_module, clock))
    return Leave(NFCINIT_FAILED);
  return Leave(Exchange(call));
}

void Stop_Bridge(bool process_ends) {
  // A call another thread was in (when the process ends, its thread is
  // gone) leaves the channel as it was: the job ends the helper.
  if (!Enter()) return;
  if (helper.channel != nullptr) {
    if (process_ends) {
      // Asked to end, it lets nfcinit.dll and ANTINTERFACE.DLL unload (a
      // tracer then closes its file) before the job would stop it.
      Header& header = helper.channel->header;
      helper.channel->request.operation = kQuit;
      Publish(&header.request_number, ++helper.last_request, &header.helper_sleeping,
              helper.request_event);
      WaitForSingleObject(helper.process, kQuitTimeoutMs);
    } else {
      Stop_Helper(&helper, true);
    }
  }
  Leave(0);
}

}  // namespace nfcinit_bridge
