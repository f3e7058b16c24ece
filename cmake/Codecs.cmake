# Debian's JUCE is built against the system FLAC and Ogg Vorbis libraries but
# its CMake package does not link them.
add_library (queld_codecs INTERFACE)
if (QUELD_CODEC_PREFIX)
    # Cross builds: libraries built for the target into a prefix of their own.
    target_include_directories (queld_codecs INTERFACE "${QUELD_CODEC_PREFIX}/include")
    target_link_libraries (queld_codecs INTERFACE
        "${QUELD_CODEC_PREFIX}/lib/libFLAC.a"
        "${QUELD_CODEC_PREFIX}/lib/libvorbisenc.a"
        "${QUELD_CODEC_PREFIX}/lib/libvorbisfile.a"
        "${QUELD_CODEC_PREFIX}/lib/libvorbis.a"
        "${QUELD_CODEC_PREFIX}/lib/libogg.a")
else ()
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (QUELD_PC_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
    target_link_libraries (queld_codecs INTERFACE PkgConfig::QUELD_PC_CODECS)
endif ()
