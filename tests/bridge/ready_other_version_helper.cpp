// A 32-bit program in the helper's place, of version 0.9.0, that starts as
// the helper does and answers "ready" to a host of any version, as a later
// release that served older hosts might: nfcinit64.dll's own comparison of
// versions must refuse it.  Should a call come all the same, it ends with
// exit code 5, as the helper does for a request it does not know.
#include <windows.h>

#include "channel.h"
#include "handoff.h"
#include "helper32_arguments.h"
#include "helper32_channel.h"

using namespace nfcinit_bridge;

extern "C" int WINAPI Ready_Main() {
  Handed_Handles handed;
  Opened_Channel opened;
  if (!Read_Handed_Handles(GetCommandLineW(), &handed) || !Open_Channel(handed, &opened))
    ExitProcess(kExitBadArguments);
  Answer_Start(opened, kHelperReady);
  Clock clock;
  Set_Up_Clock(&clock);
  Header& header = opened.channel->header;
  Wait_For(clock, &header.request_number, kStartRequest + 1, &header.helper_sleeping,
           opened.request_event, opened.host, INFINITE);
  ExitProcess(kExitBadRequest);
}
