# The host program itself, with the real modeling plug-in and the sample data set.
target_link_libraries(HostFramesBenchmark PRIVATE corvanelhost)
add_dependencies(HostFramesBenchmark kestrow)
target_compile_definitions(HostFramesBenchmark PRIVATE KESTROW_PLUGIN_FILE="$<TARGET_FILE:kestrow>"
  SAMPLE_DATA_DIR="${CMAKE_SOURCE_DIR}/data/modeling")
