// The test programs' main: GoogleTest's, except that a run in which a test skipped for
// want of the reference folder (../shared) and none failed returns kSemReferencia, which
// ctest reports as "Skipped" (SKIP_RETURN_CODE of every entry), not as passed.
#include "TestSupport.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  if (rc == 0 && testsupport::ReferenciaFaltou()) return testsupport::kSemReferencia;
  return rc;
}
