# Dear ImGui comes as one static archive that also carries back-ends for toolkits we do not have
# (Allegro, GLFW, SDL, Vulkan) and the demo window. We take only the core objects out of it and
# link them into tavrin, so the host and the plug-in share one ImGui through tavrin.
find_library(IMGUI_ARCHIVE NAMES libimgui.a REQUIRED)
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
set(IMGUI_OBJECT_DIR ${CMAKE_BINARY_DIR}/imgui-objects)
set(IMGUI_CORE_MEMBERS imgui.o imgui_draw.o imgui_tables.o imgui_widgets.o)
file(MAKE_DIRECTORY ${IMGUI_OBJECT_DIR})
execute_process(
  COMMAND ${CMAKE_AR} x ${IMGUI_ARCHIVE} ${IMGUI_CORE_MEMBERS}
  WORKING_DIRECTORY ${IMGUI_OBJECT_DIR}
  RESULT_VARIABLE imgui_extract_result)
if(NOT imgui_extract_result EQUAL 0)
  message(FATAL_ERROR "Could not extract the Dear ImGui core objects from ${IMGUI_ARCHIVE}")
endif()
set(IMGUI_CORE_OBJECTS "")
foreach(member ${IMGUI_CORE_MEMBERS})
  list(APPEND IMGUI_CORE_OBJECTS ${IMGUI_OBJECT_DIR}/${member})
endforeach()
# ImGui's font atlas uses the system stb library for rasterising and packing glyphs.
find_library(STB_LIBRARY stb REQUIRED)
