/* libbacktrace's configuration for Linux with glibc (x86-64 ELF), in place of what its configure
   script would find: GCC's atomic and __sync builtins (so that one state serves every thread),
   dl_iterate_phdr for the loaded shared libraries, and mmap for memory and for reading files
   (mmap.c, mmapio.c). */
#define _GNU_SOURCE 1
#define BACKTRACE_ELF_SIZE 64
#define HAVE_ATOMIC_FUNCTIONS 1
#define HAVE_SYNC_FUNCTIONS 1
#define HAVE_DECL_STRNLEN 1
#define HAVE_DECL_GETPAGESIZE 1
#define HAVE_DL_ITERATE_PHDR 1
#define HAVE_FCNTL 1
#define HAVE_LSTAT 1
#define HAVE_READLINK 1
