# gemmi's PDB reader is the reference of the atom loading benchmark. Its headers serve this
# benchmark only: where they are missing, the benchmark is built without the gemmi side.
find_path(GEMMI_INCLUDE_DIR gemmi/pdb.hpp)
if(GEMMI_INCLUDE_DIR)
  target_include_directories(AtomLoadingBenchmark SYSTEM PRIVATE ${GEMMI_INCLUDE_DIR})
  target_compile_definitions(AtomLoadingBenchmark PRIVATE TAVRIN_HAVE_GEMMI)
else()
  message(STATUS "gemmi not found: AtomLoadingBenchmark is built without the gemmi reader")
endif()
target_compile_definitions(AtomLoadingBenchmark PRIVATE SAMPLE_PDB_DIR="${CMAKE_SOURCE_DIR}/data/modeling/pdb")
# The program's allocator setting, under which the reads are measured.
target_sources(AtomLoadingBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/apps/corvanel/HeapPolicy.cpp)
target_include_directories(AtomLoadingBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/apps/corvanel)
