# Read by cpack before it packs. Without dpkg-shlibdeps CPack would leave the libraries out of
# Depends and still make a package, one that installs where it cannot run.
if(CPACK_GENERATOR STREQUAL "DEB")
    # The name CPack looks the tool up by, so both find the same one.
    find_program(SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
    if(NOT EXISTS "${SHLIBDEPS_EXECUTABLE}")
        message(FATAL_ERROR "dpkg-shlibdeps is missing, so the package would not name the "
                            "libraries it needs: install it with scripts/install-deps --package")
    endif()
endif()
