// How nfcinit shows what the user wrote inside its messages: every error is
// one short line, whatever the input held.
#ifndef NFCINIT_CLI_MESSAGES_H
#define NFCINIT_CLI_MESSAGES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Words longer than this are cut in messages, with their full length stated.
constexpr std::size_t kShownLength = 40;

// How many bytes the well-formed UTF-8 sequence at text[at] takes (1 for
// ASCII); 0 when the byte there starts none:
//   c3 a9 ("é") 2,  e2 82 ac ("€") 3,  e9 alone, c0 af (overlong), ed a0 80
//   (a surrogate), f4 90 80 80 (past U+10FFFF) 0
std::size_t Utf8_Length(std::string_view text, std::size_t at);

// Where text may be cut at or before at: never inside a UTF-8 sequence.
std::size_t Utf8_Cut_Point(std::string_view text, std::size_t at);

// text with its control bytes written as escapes (\0, \t, \r, \n, \x1b),
// so that none of them reaches the terminal, and so is each byte that is
// not part of well-formed UTF-8 ("caf\xe9" for Latin-1 "café"); UTF-8
// itself stays as it is.
std::string Escaped(std::string_view text);

// text in double quotes, escaped, and cut when longer than kShownLength:
// "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..." (10485760 bytes).
std::string Shown(std::string_view text);

// "1 byte", "2 bytes": count and the noun, singular or plural.
std::string Counted(std::uint64_t count, const std::string& noun);

// Writes "nfcinit: message" to standard error as one line, after what
// standard output holds so far.
void Print_Error(const std::string& message);

// Makes std::cout keep the reason of the first write to it that fails, for
// Output_Error(); main() calls it before anything is written.
void Watch_Output();

// Flushes standard output; true once a write to it has failed.  The reason
// is then in Output_Error().
bool Output_Failed();
std::string Output_Error();

// A write to standard output that did not go through std::cout failed,
// with errno error: Output_Failed() is true from now on, with that reason
// (unless an earlier write had failed first).
void Note_Output_Failure(int error);

#endif
