# The rules engine lives in the modeling plug-in's library.
if(TARGET kestrow_core)
  target_link_libraries(InstanceRemovalBenchmark PRIVATE kestrow_core)
endif()
