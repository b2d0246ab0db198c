// Bytes as the test tables write them (request cases, frame scripts): the
// tools' own spaced hex (protocol/hex.h), one word at a time, plus
// "fill:N" for the N bytes 00 01 02 ... (mod 256) of a long frame.
#ifndef NFCINIT_TESTS_CASES_TEST_HEX_H
#define NFCINIT_TESTS_CASES_TEST_HEX_H

#include <string_view>

#include "hex.h"

// Appends the bytes of one word to bytes; false (bytes as they were) if the
// word is neither hex nor fill:N with N from 0 to 65535.
bool Parse_Test_Hex(std::string_view word, Bytes* bytes);

#endif
