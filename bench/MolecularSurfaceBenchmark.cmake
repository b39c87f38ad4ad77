# The molecular surface lives in the modeling plug-in's library.
if(TARGET kestrow_core)
  target_link_libraries(MolecularSurfaceBenchmark PRIVATE kestrow_core)
endif()
