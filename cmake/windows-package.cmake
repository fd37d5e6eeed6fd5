# The Windows release archive: `cpack -G ZIP` in a Windows build folder gives
# vornakest-VERSION-windows-x86_64.zip with both programs, the README, the manual page as
# plain text (Windows has no man) and the licence notices of what the programs link in.
# Included by the top-level CMakeLists.txt in Windows builds.
install(TARGETS vornakest make_demo_disk RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)

# The manual, laid out by groff when the programs are built: ASCII, no hyphenation, no bold or
# underline, so that any editor shows it as it is.
find_program(VORNAKEST_GROFF groff)
if(VORNAKEST_GROFF)
    set(manual_text ${PROJECT_BINARY_DIR}/vornakest-manual.txt)
    add_custom_command(OUTPUT ${manual_text}
        COMMAND ${VORNAKEST_GROFF} -t -man -Tascii -rHY=0 -P-cbou ${PROJECT_SOURCE_DIR}/doc/vornakest.1
                > ${manual_text}
        DEPENDS ${PROJECT_SOURCE_DIR}/doc/vornakest.1
        COMMENT "Laying out the manual page as plain text"
        VERBATIM)
    add_custom_target(vornakest_manual_text ALL DEPENDS ${manual_text})
    install(FILES ${manual_text} DESTINATION .)
else()
    message(WARNING "groff not found (apt-get install groff-base): the archive has no manual")
endif()

# Licence notices, from Debian's packages: zlib (libz-mingw-w64-dev), the MinGW-w64 runtime
# and headers (mingw-w64-common), the GCC runtime linked in statically (gcc-mingw-w64-base),
# and libpng and libxml2 from their source packages (copied into the prefix by
# cmake/windows-deps.sh) when the build has them.
set(licence_notices
    /usr/share/doc/mingw-w64-common/copyright mingw-w64-runtime.txt
    /usr/share/doc/gcc-mingw-w64-base/copyright gcc-runtime.txt)
if(PNG_FOUND)
    list(APPEND licence_notices /usr/share/doc/libz-mingw-w64-dev/copyright zlib.txt
         ${VORNAKEST_WINDOWS_DEPS}/share/licenses/libpng.txt libpng.txt)
endif()
if(LibXml2_FOUND)
    list(APPEND licence_notices ${VORNAKEST_WINDOWS_DEPS}/share/licenses/libxml2.txt libxml2.txt)
endif()
while(licence_notices)
    list(POP_FRONT licence_notices notice_source notice_name)
    if(EXISTS ${notice_source})
        install(FILES ${notice_source} DESTINATION licenses RENAME ${notice_name})
    else()
        message(WARNING "licence notice ${notice_source} not found: the archive lacks ${notice_name}")
    endif()
endwhile()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME vornakest-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
