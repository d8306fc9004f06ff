// One QApplication for the whole test program (see tests/support/qt_environment.h).
#include "tests/support/qt_environment.h"

namespace {

char program_name[] = "test_map_ui";
[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new vorn::testing::QtEnvironment(program_name));

}  // namespace
