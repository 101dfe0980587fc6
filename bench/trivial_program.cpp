// The least a C++ process can do with the C++ runtime loaded: the floor of a process per test for
// an executable linked as a user links it (the harness static, the C++ runtime shared). Its
// arguments are ignored.
#include <iostream>

int main() {
  // Something of the runtime's own, so that the linker keeps it as a needed library.
  std::cout.flush();
  return 0;
}
