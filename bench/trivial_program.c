/* The least a process can do: the program the floor of a process per test starts, linked as the
 * harness's fully static executables are (bench/CMakeLists.txt). Its arguments are ignored. */
int main(void) { return 0; }
