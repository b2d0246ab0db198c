/*
 * nfcinit: drives an NFC initiator module through the antenna interface.
 *
 * Every operation packs its arguments into one command frame, sends it with
 * Ant_Send, reads the module's reply with Ant_Recv (both declared in
 * antinterface.h) and returns:
 *
 *   NFCINIT_FAILED (-1)  the call was refused (see each operation) or a
 *                        transfer failed, or the reply carried no status
 *   0                    the module reports success
 *   1 .. 255             the module's own status code, passed through as is
 *
 * Frames are: length (counting itself), group, code, parameters, data.
 *
 * The library holds one transmit and one reply area for the whole process.
 * Calls must not overlap; one that starts while another is still inside the
 * library returns NFCINIT_FAILED at once and leaves the running call alone.
 */
#ifndef NFCINIT_H
#define NFCINIT_H

/* The library's version, given here only: the build reads it from these
 * lines for the DLL's version resource, the CMake package and the archive
 * names. */
#define NFCINIT_VERSION_MAJOR 1
#define NFCINIT_VERSION_MINOR 2
#define NFCINIT_VERSION_PATCH 0
#define NFCINIT_VERSION_TEXT_(number) #number
#define NFCINIT_VERSION_TEXT(number) NFCINIT_VERSION_TEXT_(number)
#define NFCINIT_VERSION_STRING                \
  NFCINIT_VERSION_TEXT(NFCINIT_VERSION_MAJOR) \
  "." NFCINIT_VERSION_TEXT(NFCINIT_VERSION_MINOR) "." NFCINIT_VERSION_TEXT(NFCINIT_VERSION_PATCH)

/* The exports carry C++ (decorated) names: include this from C++ only. */
#ifndef __cplusplus
#error "nfcinit.h declares C++ functions; compile the host as C++"
#endif

/* The 32-bit Windows DLL uses the standard-call convention; elsewhere the
 * platform's default. */
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define NFCINIT_CALL __stdcall
#else
#define NFCINIT_CALL
#endif

/* Natively the shared library exports the six operations and nothing else
 * (it is built with hidden visibility).  nfcinit.dll exports what its .def
 * lists, by name and ordinal, so on Windows this adds nothing. */
#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define NFCINIT_EXPORT __attribute__((visibility("default")))
#else
#define NFCINIT_EXPORT
#endif

#define NFCINIT_FAILED (-1)

/* Largest data blocks that fit the 213-byte transmit area. */
/* generated:begin limits-c (from facts/operations.toml; docs/testing.md) */
#define NFCINIT_FIND_TARGET_MAX_DATA 204
#define NFCINIT_DEP_MAX_DATA 208
/* generated:end limits-c */

/*
 * Find_Target: ask the module to look for a target.
 *   frame (9 + count bytes):
 *     count+9  21 02  p1  b4  b5  p5  b7  b8  data...
 *     b4 = p2 ? 0x10 | (p2 & 0x0F) : 0x00       (p2 = 0x10 gives 10)
 *     b5 = p3 ? 0x10 | (p4 & 0x0F) : 0x00       (p4 unused when p3 = 0)
 *     b7 = (p7 & 0x0F) << 4 | (p6 & 0x0F)
 *     b8 = p8 & 0x0F
 *   refuses: count > 204; data null with count > 0.
 */
NFCINIT_EXPORT int NFCINIT_CALL Find_Target(int handle, unsigned char p1, unsigned char p2,
                                            unsigned char p3, unsigned char p4, unsigned char p5,
                                            unsigned char p6, unsigned char p7, unsigned char p8,
                                            unsigned char count, unsigned char* data);

/*
 * DEP_REQ: data exchange with the target.
 *   frame (5 + count bytes):  count+5  21 code  p1 p2  data...
 *     code = 03 when mode is 0, 04 for any other mode
 *   refuses: count > 208; data null with count > 0.
 */
NFCINIT_EXPORT int NFCINIT_CALL DEP_REQ(int handle, unsigned char mode, unsigned char p1,
                                        unsigned char p2, unsigned char count, unsigned char* data);

/* RLS_REQ: release the target.  frame: 05 21 08 p1 p2 */
NFCINIT_EXPORT int NFCINIT_CALL RLS_REQ(int handle, unsigned char p1, unsigned char p2);

/* DSL_REQ: deselect the target.  frame: 03 21 07 */
NFCINIT_EXPORT int NFCINIT_CALL DSL_REQ(int handle);

/* WUP_REQ: wake the target up.  frame: 03 21 09 */
NFCINIT_EXPORT int NFCINIT_CALL WUP_REQ(int handle);

/*
 * Target: query the module about the target.  frame: 03 20 00
 *   On status 0 the whole reply (length byte, byte 1, status, data; as many
 *   bytes as the length byte states) is copied to out, which must have room
 *   for 255 bytes.  On any other result out is left as it was.
 *   refuses: out null.
 */
NFCINIT_EXPORT int NFCINIT_CALL Target(int handle, unsigned char* out);

#if defined(_WIN64)
/*
 * A 64-bit Windows host links nfcinit64.dll (nfcinit64.lib), which runs the
 * six operations above in nfcinit.dll, in its 32-bit helper
 * nfcinit-bridge32.exe: the three files stand side by side
 * (docs/bridge.md).  Results, frames and Target's copy are nfcinit.dll's.
 *
 * Nfcinit_Bridge_Error: when the calling thread's last operation returned
 * NFCINIT_FAILED without reaching nfcinit.dll (the helper is missing or
 * not the 32-bit one, is of another release, could not load nfcinit.dll
 * or ANTINTERFACE.DLL, ended or stopped answering during the call, or
 * another call was still running), why, in one line of UTF-8; otherwise
 * "" (the operation's result is then nfcinit.dll's).  Never null; the
 * text stays until the thread's next call.
 */
extern "C" const char* Nfcinit_Bridge_Error(void);
#endif

#endif
