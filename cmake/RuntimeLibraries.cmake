# Libraries that only some runs need (libzip for XLSX tallies, libxlsxwriter
# for the workbook) are opened by the program when first used, not linked:
# linked, the loader maps and relocates them and what they pull in
# (libcrypto, libbz2, libminizip) at every start of tubalis-batch. The name
# the program opens is the SONAME of the very library found here, so that
# the headers it was compiled against and the library it loads agree.

# tubalis_runtime_library(<prefix> <name> <link libraries>): from the
# pkg-config list <link libraries> (absolute paths), the one of lib<name>,
# and sets in the caller
#   <prefix>_SONAME   the name the loader opens it by, "libzip.so.4"
#   <prefix>_PACKAGE  the Debian package that holds it, "libzip4", or ""
#                     when dpkg does not know the file
function(tubalis_runtime_library prefix name link_libraries)
  set(library "")
  foreach(candidate IN LISTS link_libraries)
    get_filename_component(file_name "${candidate}" NAME)
    if(file_name MATCHES "^lib${name}\\.so")
      set(library "${candidate}")
      break()
    endif()
  endforeach()
  if(NOT library)
    message(FATAL_ERROR "lib${name}: no shared library among ${link_libraries}")
  endif()
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "objdump is needed to read the SONAME of ${library}")
  endif()
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}"
                  OUTPUT_VARIABLE headers RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT headers MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
    message(FATAL_ERROR "${library} names no SONAME")
  endif()
  set(soname "${CMAKE_MATCH_1}")

  # The development link names the runtime file beside it; dpkg knows the
  # runtime file by its path in the package.
  get_filename_component(folder "${library}" DIRECTORY)
  set(package "")
  execute_process(COMMAND dpkg-query -S "${folder}/${soname}"
                  OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND owner MATCHES "^([^:,]+)")
    set(package "${CMAKE_MATCH_1}")
  endif()
  message(STATUS "lib${name} opened at run time as ${soname} (${package})")
  set(${prefix}_SONAME "${soname}" PARENT_SCOPE)
  set(${prefix}_PACKAGE "${package}" PARENT_SCOPE)
endfunction()
