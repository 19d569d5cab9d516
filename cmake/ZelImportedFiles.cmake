# What every imported target refers to (its files for each configuration,
# link libraries and include folders), written to
# <build>/ZelImportedFiles.txt as "target<TAB>property<TAB>value" lines for
# scripts/check-deps, which names the package each of them comes from. A
# program that a package's CMake file imports is never linked, yet configure
# stops without it: only the targets themselves tell of it.
#
# Imported targets are seen only in the folder that found them, so each folder
# notes its own once it has been read (zel_note_imported_files, called by
# zel_target_defaults); the top folder writes them all at its end
# (zel_write_imported_files).

function(zel_record_imported_files)
  get_property(targets DIRECTORY PROPERTY IMPORTED_TARGETS)
  set(lines "")
  foreach(target IN LISTS targets)
    set(properties IMPORTED_LOCATION IMPORTED_IMPLIB INTERFACE_LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(configurations ${target} IMPORTED_CONFIGURATIONS)
    if(configurations)
      foreach(configuration IN LISTS configurations)
        string(TOUPPER "${configuration}" configuration)
        list(APPEND properties IMPORTED_LOCATION_${configuration} IMPORTED_IMPLIB_${configuration})
      endforeach()
    endif()
    foreach(property IN LISTS properties)
      get_target_property(value ${target} ${property})
      if(value)
        string(APPEND lines "${target}\t${property}\t${value}\n")
      endif()
    endforeach()
  endforeach()
  # Kept as one text: a list would split the values at their semicolons.
  get_property(recorded GLOBAL PROPERTY ZEL_IMPORTED_FILES)
  set_property(GLOBAL PROPERTY ZEL_IMPORTED_FILES "${recorded}${lines}")
endfunction()

function(zel_note_imported_files)
  get_property(noted DIRECTORY PROPERTY ZEL_IMPORTED_FILES_NOTED)
  if(NOT noted AND NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
    set_property(DIRECTORY PROPERTY ZEL_IMPORTED_FILES_NOTED TRUE)
    cmake_language(DEFER CALL zel_record_imported_files)
  endif()
endfunction()

function(zel_write_imported_files)
  zel_record_imported_files()
  get_property(lines GLOBAL PROPERTY ZEL_IMPORTED_FILES)
  file(WRITE "${CMAKE_BINARY_DIR}/ZelImportedFiles.txt" "${lines}")
endfunction()
