# Read by ctest after the discovered tests of this folder.
set_tests_properties(Soak.AMillionLinesAtFullSpeedKeepMemoryAndPaceAndAreAllJournalled
                     PROPERTIES LABELS soak TIMEOUT 1200 RUN_SERIAL TRUE)
