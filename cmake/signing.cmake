# Authenticode signatures (osslsigncode, cmake/sign.sh) on what we ship: the
# client, the control, both setup programs with their uninstallers, and the
# MSI package. Windows warns about unsigned programs and installers, and a
# locked-down PC refuses them.
#   -DQEX_SIGN=OFF      unsigned (the default; development builds)
#   -DQEX_SIGN=TEST     a throwaway certificate made at build time
#                       (<tree>/signing/, cmake/make-test-cert.sh): tests and CI
#   -DQEX_SIGN=RELEASE  the vendor's certificate: QEX_SIGN_CERT, a PKCS#12 file
#                       (.pfx/.p12) or a PEM/DER chain with QEX_SIGN_KEY;
#                       QEX_SIGN_PASSWORD_FILE, a file holding the password;
#                       QEX_SIGN_TIMESTAMP_URL, an RFC 3161 time-stamp server
# Programs and the control are signed right after they are linked, before
# anything packs them.
set(QEX_SIGN OFF CACHE STRING "Authenticode signatures: OFF, TEST (throwaway certificate) or RELEASE (QEX_SIGN_CERT)")
set_property(CACHE QEX_SIGN PROPERTY STRINGS OFF TEST RELEASE)
set(QEX_SIGN_CERT "" CACHE FILEPATH "RELEASE signing: PKCS#12 file, or certificate chain (PEM/DER) with QEX_SIGN_KEY")
set(QEX_SIGN_KEY "" CACHE FILEPATH "RELEASE signing: the private key of QEX_SIGN_CERT (not with PKCS#12)")
set(QEX_SIGN_PASSWORD_FILE "" CACHE FILEPATH "RELEASE signing: a file holding the key's password")
set(QEX_SIGN_TIMESTAMP_URL "" CACHE STRING "RELEASE signing: RFC 3161 time-stamp server")

# QEX_SIGN_COMMAND: the command that signs the files named after it, in
# place (a list); QEX_SIGN_COMMAND_LINE: the same as one shell line (NSIS).
# QEX_SIGN_CA: what verification trusts (TEST only). QEX_SIGN_DEPENDS: the
# target that makes the certificate (TEST only).
set(QEX_SIGN_COMMAND "")
set(QEX_SIGN_COMMAND_LINE "")
set(QEX_SIGN_CA "")
set(QEX_SIGN_DEPENDS "")
string(TOUPPER "${QEX_SIGN}" qex_sign_mode)
if(NOT WIN32 OR qex_sign_mode STREQUAL "OFF" OR qex_sign_mode STREQUAL "")
  function(qex_sign target)
  endfunction()
  return()
endif()

find_program(QEX_OSSLSIGNCODE osslsigncode REQUIRED)
set(qex_sign_args --name "QEXTivara")
if(qex_sign_mode STREQUAL "TEST")
  find_program(QEX_OPENSSL openssl REQUIRED)
  set(qex_sign_dir ${CMAKE_BINARY_DIR}/signing)
  set(QEX_SIGN_CA ${qex_sign_dir}/test-ca.crt)
  add_custom_command(OUTPUT ${QEX_SIGN_CA} ${qex_sign_dir}/test-signer.pem ${qex_sign_dir}/test-signer.key
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/make-test-cert.sh ${qex_sign_dir}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make-test-cert.sh
    COMMENT "throwaway code-signing certificate"
    VERBATIM)
  add_custom_target(qex_sign_cert DEPENDS ${QEX_SIGN_CA})
  set(QEX_SIGN_DEPENDS qex_sign_cert)
  list(APPEND qex_sign_args --cert ${qex_sign_dir}/test-signer.pem --key ${qex_sign_dir}/test-signer.key)
elseif(qex_sign_mode STREQUAL "RELEASE")
  if(NOT EXISTS "${QEX_SIGN_CERT}")
    message(FATAL_ERROR "QEX_SIGN=RELEASE needs QEX_SIGN_CERT, the signing certificate (got '${QEX_SIGN_CERT}')")
  endif()
  list(APPEND qex_sign_args --cert ${QEX_SIGN_CERT})
  if(QEX_SIGN_KEY)
    list(APPEND qex_sign_args --key ${QEX_SIGN_KEY})
  elseif(NOT QEX_SIGN_CERT MATCHES "\\.([pP][fF][xX]|[pP]12)$")
    message(FATAL_ERROR "QEX_SIGN_CERT ${QEX_SIGN_CERT} is no PKCS#12 file: QEX_SIGN_KEY names its key")
  endif()
  if(QEX_SIGN_PASSWORD_FILE)
    list(APPEND qex_sign_args --pass-file ${QEX_SIGN_PASSWORD_FILE})
  endif()
  if(QEX_SIGN_TIMESTAMP_URL)
    list(APPEND qex_sign_args --timestamp ${QEX_SIGN_TIMESTAMP_URL})
  endif()
else()
  message(FATAL_ERROR "QEX_SIGN is OFF, TEST or RELEASE, not '${QEX_SIGN}'")
endif()
set(QEX_SIGN_COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/sign.sh ${qex_sign_args} --)
foreach(arg IN LISTS QEX_SIGN_COMMAND)
  string(APPEND QEX_SIGN_COMMAND_LINE " \"${arg}\"")
endforeach()
string(STRIP "${QEX_SIGN_COMMAND_LINE}" QEX_SIGN_COMMAND_LINE)
message(STATUS "Authenticode signatures: ${qex_sign_mode}")

# qex_sign(<target>): signs the target's file after each link (after its
# debug information is split off, so call it after qex_split_debug).
function(qex_sign target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${QEX_SIGN_COMMAND} $<TARGET_FILE:${target}>
    COMMENT "signing $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
  if(QEX_SIGN_DEPENDS)
    add_dependencies(${target} ${QEX_SIGN_DEPENDS})
  endif()
endfunction()
