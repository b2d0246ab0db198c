#include "time_scale.h"

#include <cmath>

const char* const kTimeScaleForms = "x2 (twice as long), x0.5 (half as long), x1 (as recorded)";

bool Parse_Time_Scale(std::string_view text, double* scale) {
  if (text.size() < 2 || text.size() > 12 || text[0] != 'x') return false;
  double value = 0;
  double fraction = 0;  // the place of the next digit after the point; 0 before it
  bool digits = false;
  bool point_digits = false;
  for (const char c : text.substr(1)) {
    if (c == '.') {
      if (fraction != 0 || !digits) return false;
      fraction = 0.1;
    } else if (c >= '0' && c <= '9') {
      if (fraction == 0) {
        value = value * 10 + (c - '0');
        digits = true;
      } else {
        value += (c - '0') * fraction;
        fraction /= 10;
        point_digits = true;
      }
    } else {
      return false;
    }
  }
  if (fraction != 0 && !point_digits) return false;
  if (value < kLeastTimeScale - 1e-12 || value > kMostTimeScale) return false;
  *scale = value;
  return true;
}

std::int64_t Scaled_Micros(std::int64_t micros, double scale) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(micros) * scale));
}
