// The one rule for an operation's data block: nfcinit.dll refuses the call
// by it, and nfcinit64.dll, which hands the block to nfcinit.dll in its
// helper, by it knows how many of the caller's bytes nfcinit.dll reads.
#ifndef NFCINIT_DATA_BLOCK_H
#define NFCINIT_DATA_BLOCK_H

namespace nfcinit {

// Whether the operation refuses count bytes at data, reading none of them:
// more than its frame holds (maximum), or a count with nothing to read.
// (Count 0 is no data, whatever data is.)
inline bool Data_Refused(unsigned char count, const unsigned char* data, unsigned char maximum) {
  return count > maximum || (count != 0 && data == nullptr);
}

}  // namespace nfcinit

#endif
