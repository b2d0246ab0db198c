// An antenna interface that exports Ant_Send and Ant_Recv under plain C
// names, not the decorated names nfcinit.dll imports.
extern "C" {
int __stdcall Plain_Ant_Send(int, unsigned int, unsigned char*, int) { return -1; }
int __stdcall Plain_Ant_Recv(int, unsigned int, unsigned char*, int) { return -1; }
}
