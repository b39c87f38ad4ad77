# The OBJ loader side by side with Debian's Assimp importer. Assimp is used by this benchmark
# only, so the target exists only where Assimp is installed.
find_package(assimp QUIET)
if(assimp_FOUND)
  add_executable(MeshLoaderBenchmark ${CMAKE_CURRENT_LIST_DIR}/MeshLoaderVersusAssimp.cpp)
  target_include_directories(MeshLoaderBenchmark PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(MeshLoaderBenchmark PRIVATE tavrin benchmark::benchmark assimp::assimp)
else()
  message(STATUS "Assimp not found: MeshLoaderBenchmark is not built")
endif()
