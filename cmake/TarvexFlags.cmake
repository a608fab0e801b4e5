# Every target links tarvex_flags: the one place for the language level,
# warnings, Qt strictness and hardening.
option(TARVEX_FUZZ "Instrument the libraries for libFuzzer and build fuzz/ (clang only)" OFF)
add_library(tarvex_flags INTERFACE)
target_compile_features(tarvex_flags INTERFACE cxx_std_20)
target_compile_options(tarvex_flags INTERFACE
    -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
    -fstack-protector-strong)
target_compile_definitions(tarvex_flags INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_FOREACH
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    TARVEX_VERSION="${PROJECT_VERSION}")
target_link_options(tarvex_flags INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,--as-needed)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND TARVEX_SANITIZE STREQUAL "" AND NOT TARVEX_FUZZ)
    # _FORTIFY_SOURCE needs optimisation and fights the sanitizers.
    target_compile_definitions(tarvex_flags INTERFACE _FORTIFY_SOURCE=2)
endif()
if(TARVEX_WERROR)
    target_compile_options(tarvex_flags INTERFACE -Werror)
endif()
if(NOT TARVEX_SANITIZE STREQUAL "")
    target_compile_options(tarvex_flags INTERFACE -fsanitize=${TARVEX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(tarvex_flags INTERFACE -fsanitize=${TARVEX_SANITIZE})
endif()
if(TARVEX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TARVEX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage hooks and sanitizers everywhere; only the fuzz targets link
    # libFuzzer's main (-fsanitize=fuzzer, in fuzz/CMakeLists.txt).
    target_compile_options(tarvex_flags INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(tarvex_flags INTERFACE -fsanitize=address,undefined)
endif()
