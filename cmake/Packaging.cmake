# The Debian package of the Linux program, made by CPack: `cmake --build build/<tree> --target
# package` writes skrivo_<version>_<arch>.deb into the build tree. A development build makes a
# development package, which talks to the local stand-in service, and its description and
# version say so.

set(skrivo_package_sources "${PROJECT_SOURCE_DIR}/src/platform/linux/package")
set(skrivo_package_id "app.skrivo.desktop")

# The changelog and the metadata name the version too; a release changes all three.
file(STRINGS "${skrivo_package_sources}/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^skrivo \\(([^)]+)\\) " OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the package's changelog starts with \"${changelog_head}\"; "
    "the project is ${PROJECT_VERSION}")
endif()
file(READ "${skrivo_package_sources}/${skrivo_package_id}.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\"" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the newest release in ${skrivo_package_id}.metainfo.xml is "
    "\"${CMAKE_MATCH_1}\"; the project is ${PROJECT_VERSION}")
endif()

install(FILES "${skrivo_package_sources}/${skrivo_package_id}.desktop" DESTINATION share/applications)
install(FILES "${skrivo_package_sources}/${skrivo_package_id}.metainfo.xml" DESTINATION share/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/skrivo-${size}.png"
    DESTINATION "share/icons/hicolor/${size}x${size}/apps" RENAME "${skrivo_package_id}.png")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/icons/skrivo.svg"
  DESTINATION share/icons/hicolor/scalable/apps RENAME "${skrivo_package_id}.svg")

# Debian wants the changelog and the manual page compressed, without a timestamp inside, so that
# rebuilds match.
function(skrivo_compressed_doc name out_var)
  set(copy "${CMAKE_BINARY_DIR}/package-doc/${name}")
  add_custom_command(OUTPUT "${copy}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${skrivo_package_sources}/${name}" "${copy}"
    COMMAND gzip -9nf "${copy}"
    DEPENDS "${skrivo_package_sources}/${name}"
    VERBATIM)
  string(REPLACE "." "_" target "skrivo_package_${name}")
  add_custom_target("${target}" ALL DEPENDS "${copy}.gz")
  set(${out_var} "${copy}.gz" PARENT_SCOPE)
endfunction()
skrivo_compressed_doc(changelog changelog_gz)
skrivo_compressed_doc(skrivo.1 manual_gz)
install(FILES "${skrivo_package_sources}/copyright" "${changelog_gz}" DESTINATION share/doc/skrivo)
install(FILES "${manual_gz}" DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skrivo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Skrivo")
set(CPACK_PACKAGE_CONTACT "Skrivo <desktop@skrivo.app>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray companion of the Skrivo vocabulary service")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Select a word in any application, press the global shortcut and a small card\n"
  "opens beside the pointer with the word's meanings; Enter adds the word, its\n"
  "meaning and the sentence it was seen in to one of your Skrivo notebooks. A\n"
  "tray panel lists the recent words.\n"
  "\n"
  "The program runs as an X11 client (through XWayland on a Wayland desktop).")
if(SKRIVO_DEVELOPMENT_BUILD)
  # Below the release of the same number ("~" sorts before the end of a version), so that dpkg
  # takes the release as an upgrade of it rather than as the same package.
  string(APPEND CPACK_PACKAGE_VERSION "~dev")
  string(APPEND CPACK_PACKAGE_DESCRIPTION_SUMMARY " (development build)")
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\n"
    "This is a development package: it talks to a local devservice (the stand-in\n"
    "of the Skrivo service, http://127.0.0.1:8787 unless SKRIVO_API_ORIGIN and\n"
    "SKRIVO_APP_ORIGIN name another), never to the Skrivo service itself.")
endif()

include(CPack)
