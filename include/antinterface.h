/*
 * antinterface.h: the antenna interface, the two functions of the module's
 * ANTINTERFACE.DLL that nfcinit.dll imports.  Hosts of nfcinit.dll need
 * only nfcinit.h; this header is for what implements or calls the antenna
 * interface itself: the library, a stand-in module, a test antenna.
 *
 * handle is the caller's, passed through untouched; wait is always 500.
 *   Ant_Send returns the number of bytes handed to the module; the library
 *   counts the frame as sent only if that equals length.
 *   Ant_Recv writes at most maximum (always 255) bytes to buffer and returns
 *   a negative value when no reply came.
 */
#ifndef NFCINIT_ANTINTERFACE_H
#define NFCINIT_ANTINTERFACE_H

#include "nfcinit.h" /* NFCINIT_CALL */

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait);
int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait);

#endif
