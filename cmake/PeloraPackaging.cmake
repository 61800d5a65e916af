# Installing pelora-cli with its manual page, and the Debian package (cpack -G DEB) whose
# dependencies come from the shared libraries the binaries use.
install(TARGETS pelora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The desktop's picture routes, which pelora-cli opens when a picture needs them.
install(TARGETS pelora-cli-desktop LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pelora)

# The manual page is made from the command's own --help and --version, so it never drifts.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(PELORA_CLI_MAN ${CMAKE_BINARY_DIR}/pelora-cli.1)
  add_custom_command(
    OUTPUT ${PELORA_CLI_MAN}
    COMMAND ${HELP2MAN} --no-info --section 1
            --name "the engine of the Pelora JPEG preview, without windows"
            --include ${CMAKE_SOURCE_DIR}/resources/pelora-cli.h2m
            --output ${PELORA_CLI_MAN} $<TARGET_FILE:pelora-cli>
    DEPENDS pelora-cli ${CMAKE_SOURCE_DIR}/resources/pelora-cli.h2m
    VERBATIM)
  add_custom_target(pelora-cli-man ALL DEPENDS ${PELORA_CLI_MAN})
  install(FILES ${PELORA_CLI_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: pelora-cli's manual page is not made")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelora)
set(CPACK_PACKAGE_VENDOR "The Pelora developers")
set(CPACK_PACKAGE_CONTACT "The Pelora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "See what JPEG compression at a chosen quality does to a picture")
set(CPACK_PACKAGE_DESCRIPTION
    "The upper view shows a picture, the lower view the same picture after a real JPEG round\
 trip through libjpeg-turbo, with the exact file size between them. pelora-cli runs the same\
 engine from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries load at run time without linking it: the Japanese font the window is set in
# and Qt's Japanese texts for its own dialogs. The platform and extra image plug-ins are
# recommended, as Qt itself recommends them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
# The codec libraries are opened at their first picture, so the binaries' links do not name them;
# the packages that hold the files the build found do.
set(codec_packages)
foreach(file IN LISTS PELORA_CODEC_LIBRARY_FILES)
  execute_process(COMMAND dpkg-query -S "${file}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed
                  ERROR_QUIET)
  if(NOT failed AND owner MATCHES "^([^:,]+)")
    list(APPEND codec_packages "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES codec_packages)
foreach(package IN LISTS codec_packages)
  execute_process(COMMAND dpkg-query -W -f=\${Version} "${package}" OUTPUT_VARIABLE version)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${package} (>= ${version})")
endforeach()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
include(CPack)
