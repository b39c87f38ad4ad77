# The scene element tree lives in the modeling plug-in's library.
if(TARGET kestrow_core)
  target_link_libraries(SceneTreeBenchmark PRIVATE kestrow_core)
endif()
