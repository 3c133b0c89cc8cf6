# OVEX_SANITIZE: empty, "address" (ASan + UBSan) or "thread" (TSan).
set(OVEX_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")

if(OVEX_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(OVEX_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT OVEX_SANITIZE STREQUAL "")
    message(FATAL_ERROR "OVEX_SANITIZE must be empty, address or thread")
endif()
