/* velmora6.h as a C program of the library's users includes it: it must compile as C. */
#include "velmora6.h"

void velmora6_in_c(void);
void velmora6_in_c(void)
{
/* Each entry point named, so that one that C did not read as declared fails. */
#define K4_ENTRY(name, success, ...) (void)name;
#include "EntryPoints.def"
}
