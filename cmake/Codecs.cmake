# Debian's JUCE is built against the system FLAC and Ogg Vorbis libraries but
# its CMake package does not link them.
add_library (queld_codecs INTERFACE)
if (QUELD_CODEC_PREFIX)
    # Cross builds: static libraries built for the target into a prefix of their own
    # (scripts/win-deps.sh). Debian's JUCE also takes libpng, libjpeg and zlib from the system
    # instead of its bundled copies; its CMake package links them only on Linux.
    find_library (QUELD_ZLIB_STATIC NAMES libz.a REQUIRED)
    target_include_directories (queld_codecs INTERFACE "${QUELD_CODEC_PREFIX}/include")
    # A static libFLAC: its headers must not declare the functions as DLL imports.
    target_compile_definitions (queld_codecs INTERFACE FLAC__NO_DLL)
    target_link_libraries (queld_codecs INTERFACE
        "${QUELD_CODEC_PREFIX}/lib/libFLAC.a"
        "${QUELD_CODEC_PREFIX}/lib/libvorbisenc.a"
        "${QUELD_CODEC_PREFIX}/lib/libvorbisfile.a"
        "${QUELD_CODEC_PREFIX}/lib/libvorbis.a"
        "${QUELD_CODEC_PREFIX}/lib/libogg.a"
        "${QUELD_CODEC_PREFIX}/lib/libpng16.a"
        "${QUELD_CODEC_PREFIX}/lib/libjpeg.a"
        "${QUELD_ZLIB_STATIC}")
else ()
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (QUELD_PC_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
    target_link_libraries (queld_codecs INTERFACE PkgConfig::QUELD_PC_CODECS)
endif ()
