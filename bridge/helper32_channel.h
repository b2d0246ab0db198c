// nfcinit-bridge32.exe's side of the start (channel.h): the channel's
// handles taken from the host its command line names, checked, and the
// answer to the start request.  Its own file so that a test fixture can
// start as the helper does.
#ifndef NFCINIT_BRIDGE_HELPER32_CHANNEL_H
#define NFCINIT_BRIDGE_HELPER32_CHANNEL_H

#include <windows.h>

#include "channel.h"
#include "helper32_arguments.h"

namespace nfcinit_bridge {

struct Opened_Channel {
  Channel* channel;
  HANDLE request_event;
  HANDLE reply_event;
  HANDLE host;  // to wait on: the helper ends with it
};

// The channel handed names, opened; false when it is none of the host's
// (docs/bridge.md says what is checked), with nothing answered.
bool Open_Channel(const Handed_Handles& handed, Opened_Channel* opened);

// Answers the start request with this image's version and state.
void Answer_Start(const Opened_Channel& opened, Helper_State state);

}  // namespace nfcinit_bridge

#endif
