# The selections layer lives in the modeling plug-in's library.
if(TARGET kestrow_core)
  target_link_libraries(SelectionsBenchmark PRIVATE kestrow_core)
endif()
