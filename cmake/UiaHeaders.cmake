# UI Automation's client declarations for the Windows build. mingw-w64 10's UIAutomationClient.h
# is an empty shell and Wine 8's IDL lacks the text pattern and its ranges, so they come from the
# Windows SDK's C++ headers package (NuGet, restored by scripts/restore-uia-headers). Only its two
# UI Automation headers are taken, into the build tree, ahead of mingw's own; the interface and
# class identifiers, which the SDK keeps in a library mingw cannot link, are generated from the
# header's own uuid strings.
#   skrivo_uia_headers: an interface target with those headers and the identifiers.
set(SKRIVO_UIA_SDK_VERSION 10.0.26100.9457)

function(skrivo_find_uia_header out)
  set(packages "$ENV{NUGET_PACKAGES}")
  if(NOT packages)
    set(packages "$ENV{HOME}/.nuget/packages")
  endif()
  file(GLOB found "${packages}/microsoft.windows.sdk.cpp/${SKRIVO_UIA_SDK_VERSION}/c/Include/*/um/UIAutomationClient.h")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

skrivo_find_uia_header(uia_client_header)
if(NOT uia_client_header)
  message(STATUS "Fetching the Windows SDK headers package for UI Automation")
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/restore-uia-headers" RESULT_VARIABLE restored)
  skrivo_find_uia_header(uia_client_header)
  if(NOT uia_client_header)
    message(FATAL_ERROR "No UIAutomationClient.h: scripts/restore-uia-headers failed (${restored})")
  endif()
endif()
list(GET uia_client_header 0 uia_client_header)
get_filename_component(uia_sdk_um "${uia_client_header}" DIRECTORY)

set(uia_dir "${CMAKE_BINARY_DIR}/generated/uia")
file(MAKE_DIRECTORY "${uia_dir}/include")
configure_file("${uia_sdk_um}/UIAutomationClient.h" "${uia_dir}/include/UIAutomationClient.h" COPYONLY)
configure_file("${uia_sdk_um}/UIAutomationCore.h" "${uia_dir}/include/UIAutomationCore.h" COPYONLY)

# IID_/CLSID_ definitions for what the reader uses, from the uuid before each declaration.
file(READ "${uia_sdk_um}/UIAutomationClient.h" uia_text)
set(uia_guids "// Generated from UIAutomationClient.h by cmake/UiaHeaders.cmake.\n#include <windows.h>\n\n")
foreach(entry IID:IUIAutomation IID:IUIAutomationElement IID:IUIAutomationTextPattern
              IID:IUIAutomationTextRange IID:IUIAutomationTextRangeArray CLSID:CUIAutomation)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 kind)
  list(GET entry 1 name)
  if(kind STREQUAL "IID")
    set(pattern "MIDL_INTERFACE\\(\"([0-9a-fA-F-]+)\"\\)[ \t\r\n]+${name} : public")
  else()
    set(pattern "class DECLSPEC_UUID\\(\"([0-9a-fA-F-]+)\"\\)[ \t\r\n]+${name};")
  endif()
  if(NOT uia_text MATCHES "${pattern}")
    message(FATAL_ERROR "No uuid for ${name} in ${uia_sdk_um}/UIAutomationClient.h")
  endif()
  set(uuid "${CMAKE_MATCH_1}")
  string(SUBSTRING "${uuid}" 0 8 d1)
  string(SUBSTRING "${uuid}" 9 4 d2)
  string(SUBSTRING "${uuid}" 14 4 d3)
  set(d4 "")
  foreach(offset 19 21 24 26 28 30 32 34)
    string(SUBSTRING "${uuid}" ${offset} 2 byte)
    list(APPEND d4 "0x${byte}")
  endforeach()
  list(JOIN d4 ", " d4)
  string(APPEND uia_guids "extern \"C\" const ${kind} ${kind}_${name} = {0x${d1}, 0x${d2}, 0x${d3}, {${d4}}};\n")
endforeach()
file(CONFIGURE OUTPUT "${uia_dir}/uia_guids.cpp" CONTENT "${uia_guids}" @ONLY)

add_library(skrivo_uia_headers STATIC "${uia_dir}/uia_guids.cpp")
target_include_directories(skrivo_uia_headers SYSTEM BEFORE PUBLIC "${uia_dir}/include")
target_link_libraries(skrivo_uia_headers PUBLIC ole32 oleaut32 uuid)
