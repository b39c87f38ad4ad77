# The rules manager lives in the modeling plug-in's library; the whole add runs on the sample data.
if(TARGET kestrow_core)
  target_link_libraries(RulesEngineBenchmark PRIVATE kestrow_core)
  target_compile_definitions(RulesEngineBenchmark PRIVATE SAMPLE_DATA_DIR="${CMAKE_SOURCE_DIR}/data/modeling")
endif()
