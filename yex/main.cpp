// Entry point of yex: hands the arguments and the current time to the command line.

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "yex/cli.hpp"
#include "yex/process_entry.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args = yex::program_arguments(argc, argv);
  const auto now =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  const int status = yex::run_cli(args, std::cout, std::cerr, now.time_since_epoch().count());
  std::cout.flush();
  return std::cout.good() ? status : (status == 0 ? 1 : status);
}
