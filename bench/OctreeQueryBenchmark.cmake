# The octree lives in the modeling plug-in's library; the sphere element is the collision tests' own.
if(TARGET kestrow_core)
  target_link_libraries(OctreeQueryBenchmark PRIVATE kestrow_core)
  target_include_directories(OctreeQueryBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/tests/kestrow/collisions)
endif()
