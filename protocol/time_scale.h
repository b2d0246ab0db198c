// How the replays stretch a recording's times: x2 makes every recorded
// delay twice as long (a slower module), x0.5 half as long, x1 as recorded.
// replay-timing=recorded,xF (the simulated module's setting) and run
// --from-trace --timing=xF read it so.
#ifndef NFCINIT_PROTOCOL_TIME_SCALE_H
#define NFCINIT_PROTOCOL_TIME_SCALE_H

#include <cstdint>
#include <string>
#include <string_view>

// The scales a replay takes: from a hundredth to a hundred times.
constexpr double kLeastTimeScale = 0.01;
constexpr double kMostTimeScale = 100;

// "x2", "x0.5", "x1.25": x, digits, at most one point with digits after
// it, from kLeastTimeScale to kMostTimeScale; false for anything else.
bool Parse_Time_Scale(std::string_view text, double* scale);

// What to write for a scale, as the replays' messages say it: "x2, x0.5".
extern const char* const kTimeScaleForms;

// micros times scale, to the nearest microsecond.
std::int64_t Scaled_Micros(std::int64_t micros, double scale);

#endif
