# cmake -DBUILD_DIR=... -DLIBDIR=... -DWORK_DIR=... -P check_install.cmake
# Installs the build into a fresh prefix as `cmake --install` does, starts the installed command,
# then builds the Debian package and reads what it holds and needs.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/usr)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(id com.olvex.Olvex)
foreach(path IN ITEMS bin/olvex ${LIBDIR}/olvex/runner ${LIBDIR}/olvex/libapp.so
    ${LIBDIR}/olvex/libolvex_media_module.so
    share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml share/icons/hicolor/scalable/apps/${id}.svg
    share/icons/hicolor/16x16/apps/${id}.png share/icons/hicolor/48x48/apps/${id}.png
    share/icons/hicolor/256x256/apps/${id}.png share/icons/hicolor/512x512/apps/${id}.png)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ_SYMLINK ${prefix}/bin/olvex target)
if(NOT target STREQUAL "../${LIBDIR}/olvex/runner")
  message(FATAL_ERROR "bin/olvex links to ${target}")
endif()
# A PNG of its size: the 48 px icon is 48 by 48 (width and height at bytes 16 and 20 of the header).
file(READ ${prefix}/share/icons/hicolor/48x48/apps/${id}.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 16 size)
if(NOT size STREQUAL "0000003000000030")
  message(FATAL_ERROR "the 48 px icon's header says ${size}")
endif()

# The installed command loads its libraries from the installed folder, not from the build: it
# shows the sign-in page (offscreen, against a loopback address nobody serves) and loads its
# media module after the first frame. The module logs whether it was found.
file(WRITE ${WORK_DIR}/loopback.env "API_BASE_URL=http://127.0.0.1:9\n")
execute_process(COMMAND env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=olvex.startup.debug=true
    OLVEX_ENV_FILE=${WORK_DIR}/loopback.env OLVEX_LOG_FILE=${WORK_DIR}/olvex.log XDG_CONFIG_HOME=${WORK_DIR}/config
    bash -c [[
      "$0" & app=$!
      for _ in $(seq 300); do
        grep -q -e 'media module loaded' -e 'media module could not' -e 'has no entry' "$1" 2>/dev/null && break
        kill -0 $app 2>/dev/null || break
        sleep 0.1
      done
      kill $app 2>/dev/null; wait $app
      cat "$1"]] ${prefix}/bin/olvex ${WORK_DIR}/olvex.log
  OUTPUT_VARIABLE said ERROR_VARIABLE said TIMEOUT 60)
if(NOT said MATCHES "sign-in page drawn" OR NOT said MATCHES "media module loaded" OR said MATCHES "media module could not|has no entry")
  message(FATAL_ERROR "the installed command did not show its window with its media module:\n${said}")
endif()
execute_process(COMMAND ldd ${prefix}/${LIBDIR}/olvex/runner OUTPUT_VARIABLE linked)
string(FIND "${linked}" "libapp.so => ${prefix}/${LIBDIR}/olvex/libapp.so" installed)
if(installed EQUAL -1 OR linked MATCHES "not found")
  message(FATAL_ERROR "the installed runner does not load from the installed folder:\n${linked}")
endif()

# The Debian package.
execute_process(COMMAND cpack -G DEB -B ${WORK_DIR}/package --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB deb ${WORK_DIR}/package/olvex_*_*.deb)
if(NOT status EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack failed: ${out}")
endif()
execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents)
foreach(path IN ITEMS ./usr/bin/olvex ./usr/${LIBDIR}/olvex/runner ./usr/${LIBDIR}/olvex/libapp.so
    ./usr/${LIBDIR}/olvex/libolvex_media_module.so ./usr/share/applications/${id}.desktop ./usr/share/metainfo/${id}.metainfo.xml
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
