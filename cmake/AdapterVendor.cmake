# The adapter's USB vendor id: one value for the udev rule, the hidapi driver and the README
# check. Empty matches the adapter's product ids alone.
set(TMV14_ADAPTER_VENDOR_ID "" CACHE STRING
    "USB vendor id of the USB-to-I2C adapter in hex (e.g. 1a2b); empty: match product ids alone")

if(TMV14_ADAPTER_VENDOR_ID STREQUAL "")
    set(TMV14_VENDOR_ID_CXX "std::nullopt")
    set(TMV14_UDEV_VENDOR_MATCH "")
    set(TMV14_UDEV_VENDOR_COMMENT
        "# The adapter's vendor id is not known, so these lines match its product ids alone.\n# Build with -DTMV14_ADAPTER_VENDOR_ID=<hex> to match the vendor as well.")
else()
    string(REGEX REPLACE "^0[xX]" "" vendor "${TMV14_ADAPTER_VENDOR_ID}")
    if(NOT vendor MATCHES "^[0-9A-Fa-f][0-9A-Fa-f]?[0-9A-Fa-f]?[0-9A-Fa-f]?$")
        message(FATAL_ERROR
            "TMV14_ADAPTER_VENDOR_ID must be 1 to 4 hex digits, not '${TMV14_ADAPTER_VENDOR_ID}'")
    endif()
    string(TOLOWER "${vendor}" vendor)
    string(LENGTH "${vendor}" length)
    math(EXPR padding "4 - ${length}")
    string(REPEAT "0" ${padding} zeros)
    # udev compares sysfs text: four lower-case hex digits.
    set(TMV14_ADAPTER_VENDOR_HEX "${zeros}${vendor}")
    set(TMV14_VENDOR_ID_CXX "0x${TMV14_ADAPTER_VENDOR_HEX}")
    set(TMV14_UDEV_VENDOR_MATCH "ATTRS{idVendor}==\"${TMV14_ADAPTER_VENDOR_HEX}\", ")
    set(TMV14_UDEV_VENDOR_COMMENT
        "# Built with TMV14_ADAPTER_VENDOR_ID=${TMV14_ADAPTER_VENDOR_HEX}: only that vendor matches.")
endif()
