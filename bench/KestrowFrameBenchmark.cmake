# The whole modeling scene of the plug-in's library, on the repository's sample data set.
if(TARGET kestrow_core)
  target_link_libraries(KestrowFrameBenchmark PRIVATE kestrow_core)
  target_compile_definitions(KestrowFrameBenchmark PRIVATE SAMPLE_DATA_DIR="${CMAKE_SOURCE_DIR}/data/modeling")
endif()
