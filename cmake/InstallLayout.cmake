# Where the installed Linux program's parts go, relative to the prefix (/usr in the package).
# The program finds its page module from its own location (bin/../lib/<multiarch>/skrivo/), so
# the multiarch triplet is compiled into it as well as used here.

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(SKRIVO_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  find_program(SKRIVO_DPKG_ARCHITECTURE dpkg-architecture)
  if(SKRIVO_DPKG_ARCHITECTURE)
    execute_process(COMMAND "${SKRIVO_DPKG_ARCHITECTURE}" -qDEB_HOST_MULTIARCH
      OUTPUT_VARIABLE SKRIVO_MULTIARCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  else()
    set(SKRIVO_MULTIARCH "")
  endif()
endif()

set(SKRIVO_INSTALL_PROGRAM_DIR "bin")
if(SKRIVO_MULTIARCH)
  set(SKRIVO_INSTALL_PAGE_MODULE_DIR "lib/${SKRIVO_MULTIARCH}/skrivo")
else()
  set(SKRIVO_INSTALL_PAGE_MODULE_DIR "lib/skrivo")
endif()
