# The unit, replay and headless tests compiled to wasm and run under node
# through CTest's emulator: the game's own code on the headless backend, with
# the page's face. What stays with the desktop build: the stage tool's tests
# (libpng), the face lookup through fontconfig, and the tests that need what
# wasm under node lacks: processes (the unreadable-file tests fork one that
# gives up root, the memory-limit test one under an address-space limit),
# threads and named pipes.
add_subdirectory(googletest)
file(GLOB NODE_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*_test.cpp)
list(FILTER NODE_TEST_SOURCES EXCLUDE REGEX "_win32_test\\.cpp$")  # Windows' own file names
list(FILTER NODE_TEST_SOURCES EXCLUDE REGEX "/(window_memory|forgiveness|solver|stage_preview|stage_data|icon_and_background|text)_test\\.cpp$")
add_executable(kelvaro_node_tests ${NODE_TEST_SOURCES})
target_link_libraries(kelvaro_node_tests PRIVATE kelvaro_app kelvaro_harness kelvaro_replay kelvaro_stage_search gtest gtest_main)
target_compile_definitions(kelvaro_node_tests PRIVATE KELVARO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(kelvaro_node_tests site_files)
# The replays and their data folders at the paths the tests name; the face
# where the page keeps it.
target_link_options(kelvaro_node_tests PRIVATE
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=node -sEXIT_RUNTIME=1
  "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/tests/replays@${PROJECT_SOURCE_DIR}/tests/replays"
  "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/data@${PROJECT_SOURCE_DIR}/data"
  "SHELL:--embed-file ${FILES}/fonts@/fonts")
include(GoogleTest)
gtest_discover_tests(kelvaro_node_tests TEST_PREFIX node. DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300
  TEST_FILTER -PictureLoad.UnreadableFileCannotBeOpened:LoadStage.UnreadableFileRaisesAccessDenied:FileNames.*:LoadStage.PipeReadsAsWhatWaitsInIt:LoadStage.FolderSwappedInAfterTheExistenceTestIsSilent:PictureLoad.PixelsThatFindNoMemoryMakeAnInvalidPicture)
