# Adds every direct subfolder of `dir` that holds a CMakeLists.txt, in name order.
function(olvex_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# olvex_add_test(<name> SOURCES ... [LIBS ...] [LABEL unit|integration|ui|bench|faults|network] [TIMEOUT s] [ENV K=V ...])
# One QtTest executable registered with ctest. Views run headless.
function(olvex_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::QuickTest ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/include)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;OLVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};OLVEX_BINARY_DIR=${PROJECT_BINARY_DIR};${T_ENV}")
endfunction()

# olvex_add_qml_library(<target> URI <uri> [LIBS ...])
# A static library with its own QML module, made of every .cpp/.h/.qml below the current
# folder (a QML file that starts with "pragma Singleton" becomes a singleton). The `app`
# shared library links every such library and imports its QML plug-in.
function(olvex_add_qml_library target)
  cmake_parse_arguments(F "" "URI" "LIBS" ${ARGN})
  file(GLOB_RECURSE cpp CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp *.h)
  file(GLOB_RECURSE qml CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.qml)
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE own_libraries CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} */CMakeLists.txt)
  foreach(f IN LISTS own_libraries)
    get_filename_component(d ${f} DIRECTORY)
    list(FILTER cpp EXCLUDE REGEX "^${d}/")
    list(FILTER qml EXCLUDE REGEX "^${d}/")
  endforeach()
  foreach(f IN LISTS qml)
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${f} singleton REGEX "^pragma Singleton")
    if(singleton)
      set_source_files_properties(${f} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
  endforeach()
  string(REPLACE "." "" class ${F_URI})
  string(REPLACE "." "/" module_path ${F_URI})
  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI ${F_URI} VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    CLASS_NAME ${class}Plugin
    OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${module_path}
    QML_FILES ${qml}
    SOURCES ${cpp})
  # The generated QML type registration includes each header by its bare name.
  set(header_dirs "")
  foreach(f IN LISTS cpp)
    get_filename_component(d ${CMAKE_CURRENT_SOURCE_DIR}/${f} DIRECTORY)
    list(APPEND header_dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  target_include_directories(${target} PRIVATE ${header_dirs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
  target_link_libraries(${target} PUBLIC ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY OLVEX_QML_LIBRARIES ${target} ${target}plugin)
  set_property(GLOBAL APPEND PROPERTY OLVEX_QML_PLUGIN_CLASSES ${class}Plugin)
endfunction()

# olvex_link_app_qml(<target>)
# Links every QML module of the application into a test and imports their plug-ins, as the
# application library does, so that every page the router can show loads in the test's window.
# Call it from a folder processed after app/ (the tests are).
function(olvex_link_app_qml target)
  get_property(qml_libraries GLOBAL PROPERTY OLVEX_QML_LIBRARIES)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/app/qml_plugins.cpp)
  target_link_libraries(${target} PRIVATE ${qml_libraries})
endfunction()
