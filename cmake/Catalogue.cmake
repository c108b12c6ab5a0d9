# Qt's lrelease compiles the language catalogues. Looked for beside Qt's own tools rather than
# through Qt's LinguistTools package: that package comes only with Qt's whole tool set (designer,
# help, clang), while lrelease alone is in qt6-l10n-tools.
find_program(TMV14_LRELEASE lrelease
    PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}
    NO_DEFAULT_PATH
    DOC "Qt 6's lrelease, which compiles the language catalogues")
if(NOT TMV14_LRELEASE)
    message(FATAL_ERROR "Qt 6's lrelease is not in ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}: "
                        "install the Debian package qt6-l10n-tools (scripts/install-deps does), "
                        "or give its path with -DTMV14_LRELEASE=...")
endif()

# Compiles the catalogue `source` (.ts) into `module`, the binary catalogue the program loads.
function(tmv14_compile_catalogue source module)
    get_filename_component(name ${module} NAME)
    add_custom_command(
        OUTPUT ${module}
        COMMAND ${TMV14_LRELEASE} -idbased -silent ${source} -qm ${module}
        DEPENDS ${source}
        COMMENT "Building language module ${name}")
endfunction()
