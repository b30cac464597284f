# What a Windows program linked with the MinGW-w64 build of Qt needs beside it: the Qt DLLs, the
# platform and style plugins in the folders Qt looks for beside the program, the compiler's
# runtime DLLs (which the Qt DLLs use) and Qt's German texts. A cross build has no windeployqt,
# so these are listed here.

find_package(Qt6 REQUIRED COMPONENTS Core)  # for QT6_INSTALL_PREFIX and its folders

set(quorvelin_qt_dlls Qt6Core Qt6Gui Qt6Widgets)
set(quorvelin_qt_plugins platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle)

# The compiler's runtime DLLs, found through the compiler itself.
set(quorvelin_mingw_runtime "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
    message(FATAL_ERROR "The compiler does not know where ${dll} is")
  endif()
  file(REAL_PATH "${dll_path}" dll_path)
  list(APPEND quorvelin_mingw_runtime ${dll_path})
endforeach()

# Qt's German texts are the same files on every system: Debian's qt6-translations-l10n.
find_file(quorvelin_qtbase_de qtbase_de.qm
          PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} /usr/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# Copies the DLLs and plugins beside the built programs, so that they (and the tests) run from
# the build folder, under Wine too. Qt6Test comes along for the window tests, and Qt's German
# texts for the tests of dialog buttons.
function(quorvelin_windows_runtime target)
  set(bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
  set(plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
  set(commands "")
  foreach(dll ${quorvelin_qt_dlls} Qt6Test)
    if(EXISTS ${bin}/${dll}.dll)
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${bin}/${dll}.dll
           ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/)
    endif()
  endforeach()
  foreach(plugin ${quorvelin_qt_plugins})
    get_filename_component(folder ${plugin} DIRECTORY)
    list(APPEND commands
         COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}
         COMMAND ${CMAKE_COMMAND} -E copy_if_different ${plugins}/${plugin}.dll
                 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}/)
  endforeach()
  foreach(dll ${quorvelin_mingw_runtime})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll}
         ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/)
  endforeach()
  if(quorvelin_qtbase_de)
    list(APPEND commands
         COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations
         COMMAND ${CMAKE_COMMAND} -E copy_if_different ${quorvelin_qtbase_de}
                 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations/)
  endif()
  add_custom_target(${target}_runtime ${commands}
                    COMMENT "Copying the Qt and MinGW runtime DLLs beside the programs" VERBATIM)
  add_dependencies(${target} ${target}_runtime)
endfunction()

# Installs them beside the program (destination: the program's folder).
function(quorvelin_install_windows_runtime destination)
  set(bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
  set(plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
  foreach(dll ${quorvelin_qt_dlls})
    install(FILES ${bin}/${dll}.dll DESTINATION ${destination})
  endforeach()
  foreach(plugin ${quorvelin_qt_plugins})
    get_filename_component(folder ${plugin} DIRECTORY)
    install(FILES ${plugins}/${plugin}.dll DESTINATION ${destination}/${folder})
  endforeach()
  install(FILES ${quorvelin_mingw_runtime} DESTINATION ${destination})
  if(quorvelin_qtbase_de)
    install(FILES ${quorvelin_qtbase_de} DESTINATION ${destination}/translations)
  else()
    message(WARNING "qtbase_de.qm not found (Debian package qt6-translations-l10n): "
            "the Windows program's dialogs will be English")
  endif()
endfunction()
