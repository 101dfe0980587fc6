/* libbacktrace's configuration for MinGW-w64 x86-64 (GCC 12), in place of what its configure
   script would find: GCC's atomic and __sync builtins (so that one state serves every thread)
   and strnlen. MinGW has no mmap: memory comes from malloc (alloc.c) and the executable is read
   with read() (read.c). */
#define HAVE_ATOMIC_FUNCTIONS 1
#define HAVE_SYNC_FUNCTIONS 1
#define HAVE_DECL_STRNLEN 1
#define HAVE_STDINT_H 1
