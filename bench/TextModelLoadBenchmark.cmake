# The text model belongs to the modeling plug-in's library.
if(TARGET kestrow_core)
  target_link_libraries(TextModelLoadBenchmark PRIVATE kestrow_core)
endif()
