# The modeling layer is drawn by the rules manager of the modeling plug-in's library.
if(TARGET kestrow_core)
  target_link_libraries(ModelingLayerBenchmark PRIVATE kestrow_core)
endif()
