# The check that no secret backend key is built in (the program repeats it at start, in
# clientKeyRefusal): a secret key or a service JWT would pass every row rule of every user.
# Run as a script (cmake -DTARSIN_SYNC_CLIENT_KEY=... -P this file) it checks that value, so
# tests can try keys without configuring a build.

# tarsin_base64url_decode(text out): the bytes that base64 or base64url text stands for, as
# CMake text (meant for ASCII such as a JWT's JSON claims); empty when the text is not base64.
function(tarsin_base64url_decode text out)
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")
    string(REPLACE "+" "-" text "${text}")
    string(REPLACE "/" "_" text "${text}")
    string(REGEX REPLACE "=+$" "" text "${text}")
    string(LENGTH "${text}" length)
    set(result "")
    set(bits 0)
    set(held 0)
    set(i 0)
    while(i LESS length)
        string(SUBSTRING "${text}" ${i} 1 char)
        string(FIND "${alphabet}" "${char}" value)
        if(value LESS 0)
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        math(EXPR bits "(${bits} << 6) | ${value}")
        math(EXPR held "${held} + 6")
        if(held GREATER_EQUAL 8)
            math(EXPR held "${held} - 8")
            math(EXPR byte "(${bits} >> ${held}) & 255")
            math(EXPR bits "${bits} & ((1 << ${held}) - 1)")
            string(ASCII ${byte} decoded)
            string(APPEND result "${decoded}")
        endif()
        math(EXPR i "${i} + 1")
    endwhile()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Stops the configure step when the key is one that must never ship.
function(tarsin_check_sync_client_key key)
    string(STRIP "${key}" key)
    if(key MATCHES "^sb_secret_")
        message(FATAL_ERROR "TARSIN_SYNC_CLIENT_KEY is a secret key (sb_secret_...): "
                            "configure the build with the publishable key")
    endif()
    string(REPLACE "." ";" parts "${key}")
    list(LENGTH parts count)
    if(NOT count EQUAL 3)
        return()
    endif()
    list(GET parts 1 payload)
    tarsin_base64url_decode("${payload}" claims)
    string(JSON role ERROR_VARIABLE failure GET "${claims}" role)
    if(NOT role STREQUAL "anon")
        message(FATAL_ERROR "TARSIN_SYNC_CLIENT_KEY is a token whose role is not \"anon\" "
                            "(a service key): configure the build with the public anon key")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    tarsin_check_sync_client_key("${TARSIN_SYNC_CLIENT_KEY}")
endif()
