// Entry point of the emitter.
#include "QuorvaneVersion.hpp"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
    std::cout << "quorvane " << QUORVANE_VERSION << "\n";
    return 0;
  }
  std::cout << "quorvane " << QUORVANE_VERSION << "\n"
            << "The invoice run is not available in this build yet.\n";
  return 0;
}
