#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Memory freed in many small pieces (the rows of a long list, its pages) goes back to the system
// rather than stay with the program.
inline void restituisciMemoriaLibera()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
