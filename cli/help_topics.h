// The help topics beside the subcommands: the simulated module's settings
// and status codes, shown from their tables (sim/settings.h,
// protocol/status_codes.h) as plain text.
#ifndef NFCINIT_CLI_HELP_TOPICS_H
#define NFCINIT_CLI_HELP_TOPICS_H

#include <string>

// The text of `nfcinit help TOPIC`, or "" when name is no topic.
std::string Help_Topic_Text(const std::string& name);

// The topics with a line each, for the usage text of `nfcinit help`.
std::string Help_Topics_Listing();

#endif
