# Compiles go through ccache when it is installed (scripts/setup installs it), unless the configure
# names a launcher of its own. Paths are taken relative to the source tree and the build folder
# is left out of the hash, so that a second checkout of the same tree hits the same cache.
if(DEFINED CMAKE_CXX_COMPILER_LAUNCHER OR DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
  return()
endif()
find_program(OLVEX_CCACHE ccache)
if(NOT OLVEX_CCACHE)
  return()
endif()
set(olvex_ccache_launcher "${OLVEX_CCACHE}")
if(NOT DEFINED ENV{CCACHE_BASEDIR})
  set(olvex_ccache_launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1
    "${OLVEX_CCACHE}")
endif()
set(CMAKE_C_COMPILER_LAUNCHER ${olvex_ccache_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${olvex_ccache_launcher})
