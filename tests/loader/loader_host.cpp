// loader_host.c compiled as C++: nfcinit_loader.h must serve both.
#include "loader_host.c"
