# gemmi's map reader is the reference of the map benchmark. Its headers serve this benchmark
# only: where they are missing, the benchmark is built without the gemmi side.
find_path(GEMMI_CCP4_INCLUDE_DIR gemmi/ccp4.hpp)
if(GEMMI_CCP4_INCLUDE_DIR)
  target_include_directories(MrcMapBenchmark SYSTEM PRIVATE ${GEMMI_CCP4_INCLUDE_DIR})
  target_compile_definitions(MrcMapBenchmark PRIVATE HAVE_GEMMI)
else()
  message(STATUS "gemmi not found: MrcMapBenchmark is built without the gemmi reader")
endif()
