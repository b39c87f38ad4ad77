# The rules manager lives in the modeling plug-in's library.
if(TARGET kestrow_core)
  target_link_libraries(RulesEngineBenchmark PRIVATE kestrow_core)
endif()
