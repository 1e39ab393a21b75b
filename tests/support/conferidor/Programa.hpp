// A program started without a shell, its output gathered: for the tests' command lines
// and for the test municipality's helper, which runs what it does not do itself.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Reads the file descriptor (a pipe) to its end.
std::string LerAteOFim(int AFd);

// Starts the program of AWords (found on the PATH) with both output streams into one pipe,
// waits for it, and gives its exit code (-1 when a signal ended it) and output; false when
// it cannot be started (not found).
bool RodarPrograma(const std::vector<std::string>& AWords, int& AStatus, std::string& AOut);

}  // namespace testsupport
