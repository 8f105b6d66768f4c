# cmake -DBUILD_DIR=... -DWORK_DIR=... -P check_install.cmake
# Installs the build into a fresh prefix as `cmake --install` does, starts the installed command,
# then builds the Debian package and reads what it holds and needs.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/usr)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

include(GNUInstallDirs)
set(id com.olvex.Olvex)
foreach(path IN ITEMS bin/olvex ${CMAKE_INSTALL_LIBDIR}/olvex/runner ${CMAKE_INSTALL_LIBDIR}/olvex/libapp.so
    share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml share/icons/hicolor/scalable/apps/${id}.svg
    share/icons/hicolor/16x16/apps/${id}.png share/icons/hicolor/48x48/apps/${id}.png
    share/icons/hicolor/256x256/apps/${id}.png share/icons/hicolor/512x512/apps/${id}.png)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ_SYMLINK ${prefix}/bin/olvex target)
if(NOT target STREQUAL "../${CMAKE_INSTALL_LIBDIR}/olvex/runner")
  message(FATAL_ERROR "bin/olvex links to ${target}")
endif()
# A PNG of its size: the 48 px icon is 48 by 48 (width and height at bytes 16 and 20 of the header).
file(READ ${prefix}/share/icons/hicolor/48x48/apps/${id}.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 16 size)
if(NOT size STREQUAL "0000003000000030")
  message(FATAL_ERROR "the 48 px icon's header says ${size}")
endif()

# The installed command loads its libraries from the installed folder, not from the build: without
# a display it gets as far as saying so.
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ${prefix}/bin/olvex
  RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET TIMEOUT 30)
if(NOT status EQUAL 1 OR NOT said MATCHES "Olvex needs a graphical session")
  message(FATAL_ERROR "the installed command: status ${status}: ${said}")
endif()
execute_process(COMMAND ldd ${prefix}/${CMAKE_INSTALL_LIBDIR}/olvex/runner OUTPUT_VARIABLE linked)
string(FIND "${linked}" "${BUILD_DIR}" fromBuild)
if(NOT fromBuild EQUAL -1)
  message(FATAL_ERROR "the installed runner loads from the build folder:\n${linked}")
endif()

# The Debian package.
execute_process(COMMAND cpack -G DEB -B ${WORK_DIR}/package --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB deb ${WORK_DIR}/package/olvex_*_*.deb)
if(NOT status EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack failed: ${out}")
endif()
execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents)
foreach(path IN ITEMS ./usr/bin/olvex ./usr/share/applications/${id}.desktop ./usr/share/metainfo/${id}.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/${id}.svg ./usr/share/icons/hicolor/128x128/apps/${id}.png)
  string(FIND "${contents}" "${path}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not in the package: ${path}\n${contents}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb --field ${deb} Depends OUTPUT_VARIABLE depends)
foreach(package IN ITEMS libqt6core6 libqt6quick6 libgstreamer1.0-0 qml6-module-qtquick-controls gstreamer1.0-nice)
  string(FIND "${depends}" "${package}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not depend on ${package}: ${depends}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
