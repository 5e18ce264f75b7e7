# The managed side of the window modules: C# assemblies compiled with Mono's
# mcs, and the embedding API (pkg-config mono-2) for the native libraries that
# host the runtime. BELVANE_MONO is set when both are present; without them the
# managed window modules and their tests are left out of the build.

find_program(BELVANE_MCS mcs)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(MONO2 QUIET IMPORTED_TARGET mono-2)
endif()
if(BELVANE_MCS AND MONO2_FOUND)
  set(BELVANE_MONO ON)
else()
  set(BELVANE_MONO OFF)
  message(WARNING "Mono (mcs, mono-2) not found: subformhost is not built (scripts/deps.sh installs it)")
endif()

# A C# library assembly NAME.dll in DESTINO (default: the libraries' folder).
#   belvane_csharp_library(NAME name SOURCES a.cs ... [REFERENCIAS System.Windows.Forms.dll ...]
#                          [ENSAMBLADOS target ...] [DESTINO dir] [EJECUTABLE])
# REFERENCIAS are framework assemblies; ENSAMBLADOS are other targets of this
# function, referenced by path and built first. The target is NAME_cs and its
# property ENSAMBLADO holds the assembly's path. Warnings are errors when
# BELVANE_WERROR is set, as for the C++ code. EJECUTABLE makes NAME.exe.
function(belvane_csharp_library)
  cmake_parse_arguments(C "EJECUTABLE" "NAME;DESTINO" "SOURCES;REFERENCIAS;ENSAMBLADOS" ${ARGN})
  if(NOT C_DESTINO)
    set(C_DESTINO ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  endif()
  if(C_EJECUTABLE)
    set(salida ${C_DESTINO}/${C_NAME}.exe)
    set(tipo exe)
  else()
    set(salida ${C_DESTINO}/${C_NAME}.dll)
    set(tipo library)
  endif()
  set(opciones -nologo -target:${tipo} -warn:4 -debug -optimize+ -out:${salida})
  if(BELVANE_WERROR)
    list(APPEND opciones -warnaserror+)
  endif()
  set(dependencias)
  foreach(r ${C_REFERENCIAS})
    list(APPEND opciones -r:${r})
  endforeach()
  foreach(t ${C_ENSAMBLADOS})
    get_target_property(ruta ${t}_cs ENSAMBLADO)
    list(APPEND opciones -r:${ruta})
    list(APPEND dependencias ${t}_cs ${ruta})
  endforeach()
  set(fuentes)
  foreach(f ${C_SOURCES})
    get_filename_component(absoluta ${f} ABSOLUTE)
    list(APPEND fuentes ${absoluta})
  endforeach()
  add_custom_command(OUTPUT ${salida}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${C_DESTINO}
    COMMAND ${BELVANE_MCS} ${opciones} ${fuentes}
    DEPENDS ${fuentes} ${dependencias}
    COMMENT "C# ${C_NAME}"
    VERBATIM)
  add_custom_target(${C_NAME}_cs ALL DEPENDS ${salida})
  set_target_properties(${C_NAME}_cs PROPERTIES ENSAMBLADO ${salida})
endfunction()
