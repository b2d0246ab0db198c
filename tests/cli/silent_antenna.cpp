// An ANTINTERFACE.DLL with no module behind it: every transfer fails, and
// it has no trace hook.  Exported under the decorated names nfcinit.dll
// imports (silent_antenna.def) or, as a broken build might, under plain C
// names (c_named_antenna.def).
extern "C" {

int __stdcall Silent_Ant_Send(int, unsigned int, unsigned char*, int) { return -1; }

int __stdcall Silent_Ant_Recv(int, unsigned int, unsigned char*, int) { return -1; }
}
