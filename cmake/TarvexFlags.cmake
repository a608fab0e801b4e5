# Every target links tarvex_flags: the one place for the language level,
# warnings, Qt strictness and hardening.
add_library(tarvex_flags INTERFACE)
target_compile_features(tarvex_flags INTERFACE cxx_std_20)
target_compile_options(tarvex_flags INTERFACE
    -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor
    -fstack-protector-strong)
target_compile_definitions(tarvex_flags INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_FOREACH
    QT_NO_URL_CAST_FROM_STRING
    TARVEX_VERSION="${PROJECT_VERSION}")
target_link_options(tarvex_flags INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,--as-needed)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND TARVEX_SANITIZE STREQUAL "")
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
