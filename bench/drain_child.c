/* Writes MIB mebibytes to standard output and as many to standard error, alternating in 64 KiB
 * pieces, so that a reader must drain both pipes at once.   drain_child [MIB]   (default 512) */
#include <stdlib.h>
#include <unistd.h>

static void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) _exit(3);
    data += n;
    size -= (size_t)n;
  }
}

int main(int argc, char** argv) {
  static char piece[64 * 1024];
  const unsigned long long mib = argc > 1 ? strtoull(argv[1], NULL, 10) : 512;
  for (unsigned long long i = 0; i < mib * 16; ++i) {
    write_all(1, piece, sizeof piece);
    write_all(2, piece, sizeof piece);
  }
  return 0;
}
